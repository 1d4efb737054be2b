#!/bin/sh
# Writes the sizes of the programs just built into the package authors'
# guide's size table (the static check compares them):
#   sh tools/guide_sizes.sh [<build folder>]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
grouped() { echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }
for program in setup Kestrowind; do
    x64=$(grouped "$(wc -c < "$build/windows-x64/$program.exe")")
    x86=$(grouped "$(wc -c < "$build/windows-x86/$program.exe")")
    sed -i "s/^| $program.exe | [0-9,]* bytes | [0-9,]* bytes |/| $program.exe | $x64 bytes | $x86 bytes |/" \
        docs/package-authors.md
done
grep '^| [A-Za-z]*\.exe | [0-9,]* bytes' docs/package-authors.md
