#!/bin/sh
# Shows that the guide's size check fails when one figure is wrong:
#   check_guide_bites.sh <this folder> <x64 build folder> <guide>
set -u
here=$1
dir=$2
guide=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
size=$(wc -c < "$dir/setup.exe")
# The built size, written one byte larger, as a stale guide would.
wrong=$((size + 1))
sed "s/^| setup.exe | [0-9,]* bytes |/| setup.exe | $wrong bytes |/" "$guide" > "$scratch/guide.md"
if sh "$here/check_programs.sh" x64 "$dir" "$scratch/guide.md" > "$scratch/out" 2>&1; then
    echo "FAIL: a guide that gives setup.exe as $wrong bytes passed the check"
    exit 1
fi
grep "the guide gives setup.exe" "$scratch/out"
echo "the guide's size check fails on a wrong figure"
