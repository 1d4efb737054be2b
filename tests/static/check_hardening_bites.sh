#!/bin/sh
# Shows that the hardening check fails on an image Windows cannot move:
#   check_hardening_bites.sh <this folder> <x64 build folder>
# Kestrowind is linked again as the build links it, but with its one
# relocation discarded, and finished by the same post-link tool: its flags
# still promise a dynamic base, as those of the programs before did, and
# the check must refuse it for its relocations, and for nothing else.
set -u
here=$1
dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
link=$(grep -- '-o Kestrowind.exe' "$dir/CMakeFiles/Kestrowind.dir/link.txt")
[ -n "$link" ] || { echo "FAIL: no link line for Kestrowind in $dir"; exit 1; }
script=$(echo "$link" | sed -n 's|.*-Wl,-T,\([^ ]*\).*|\1|p')
sed -e 's|KEEP (\*(.rdata\$relocation))||' -e 's|/DISCARD/ :|&\n  { *(.rdata$relocation) }\n  /DISCARD/ :|' \
    "$script" > "$scratch/unrelocated.ld"
link=$(echo "$link" | sed -e "s|-o Kestrowind.exe|-o $scratch/unrelocated.exe|" \
    -e "s|-Map=[^ ]*|-Map=$scratch/unrelocated.map|" -e 's|-Wl,--out-implib,[^ ]*||' \
    -e "s|-Wl,-T,[^ ]*|-Wl,-T,$scratch/unrelocated.ld|")
(cd "$dir" && eval "$link") || { echo "FAIL: the link failed"; exit 1; }
"$dir/compact_headers" "$scratch/unrelocated.exe" "$scratch/unrelocated.map" ||
    { echo "FAIL: the post-link tool refused the image"; exit 1; }
if /usr/bin/python3 "$here/check_hardening.py" x64 "$scratch/unrelocated.exe" > "$scratch/out" 2>&1; then
    cat "$scratch/out"
    echo "FAIL: Kestrowind linked without relocations passed the check"
    exit 1
fi
cat "$scratch/out"
if grep FAIL "$scratch/out" | grep -v -q 'relocations'; then
    echo "FAIL: the image failed for more than its relocations"
    exit 1
fi
grep -q 'without relocations' "$scratch/out" || { echo "FAIL: no word of the missing relocations"; exit 1; }
echo "the hardening check fails on an image linked without relocations"
