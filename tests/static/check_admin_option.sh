#!/bin/sh
# Builds setup with SETUP_REQUIRES_ADMINISTRATOR=ON and checks that its
# manifest asks for administrator rights while Kestrowind's does not:
#   check_admin_option.sh <source>
set -eu
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake -S "$source" -B "$scratch" -DCMAKE_BUILD_TYPE=Release -DSETUP_REQUIRES_ADMINISTRATOR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-x64.cmake" -DBUILD_TEST_HELPERS=OFF >/dev/null
cmake --build "$scratch" --target setup Kestrowind >/dev/null
x86_64-w64-mingw32-objcopy -O binary --only-section=.rsrc "$scratch/setup.exe" "$scratch/setup.rsrc"
x86_64-w64-mingw32-objcopy -O binary --only-section=.rsrc "$scratch/Kestrowind.exe" "$scratch/popper.rsrc"
grep -aq 'level="requireAdministrator"' "$scratch/setup.rsrc" || { echo "FAIL: setup does not ask for administrator rights"; exit 1; }
grep -aq 'level="asInvoker"' "$scratch/popper.rsrc" || { echo "FAIL: Kestrowind changed its level"; exit 1; }
echo "setup asks for administrator rights ($(wc -c < "$scratch/setup.exe") bytes); Kestrowind runs as invoker"
