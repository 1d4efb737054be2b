#!/bin/sh
# Checks that the kit carries everything the guide links, and the programs:
#   check_kit.sh <kit folder>
set -u
kit=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
guide="$kit/docs/package-authors.md"
[ -f "$guide" ] || { echo "FAIL: no guide in $kit"; exit 1; }
# Every link that is no web address, relative to the guide's folder.
links=$(grep -o '](\([^)#]*\))' "$guide" | sed 's/^](\(.*\))$/\1/' | grep -v '^[a-z]*:' | sort -u)
count=0
for link in $links; do
    count=$((count + 1))
    [ -e "$kit/docs/$link" ] || fail "the guide links $link, which the kit lacks"
done
for program in x64/setup.exe x86/setup.exe x64/Kestrowind.exe x86/Kestrowind.exe \
    x64/sample/run.exe x64/sample-msi/run.exe samples/msi/product.wxs samples/nsis/DeleteList.nsh; do
    [ -f "$kit/$program" ] || fail "the kit lacks $program"
done
[ $failures -eq 0 ] || exit 1
echo "the kit carries the programs, the samples and all $count things the guide links"
