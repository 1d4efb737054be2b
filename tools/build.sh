#!/bin/sh
# Configures and builds everything into build/ and stages the programs in dist/.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
rm -rf dist
mkdir -p dist
cp -r build/dist/. dist/
echo
echo "Programs (size and imports):"
sh tests/static/check_programs.sh x64 build/windows-x64 | grep -v '^x64 programs'
sh tests/static/check_programs.sh x86 build/windows-x86 | grep -v '^x86 programs'
