#!/bin/sh
# Builds the programs twice more, in fresh folders of other names, and
# compares them byte for byte with the main build:
#   check_reproducible.sh <source> <x64 build folder> <x86 build folder>
set -eu
source=$1
x64=$2
x86=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for arch in x64 x86; do
    eval main=\$$arch
    for round in one two; do
        cmake -S "$source" -B "$scratch/$arch-$round" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-$arch.cmake" -DBUILD_TEST_HELPERS=OFF >/dev/null
        cmake --build "$scratch/$arch-$round" --target setup Kestrowind >/dev/null
        for program in setup.exe Kestrowind.exe; do
            if cmp -s "$main/$program" "$scratch/$arch-$round/$program"; then
                echo "$arch $program: build $round is identical ($(sha256sum < "$main/$program" | cut -c1-16))"
            else
                echo "FAIL: $arch $program differs in build $round"
                status=1
            fi
        done
    done
done
exit $status
