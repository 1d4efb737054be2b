#!/bin/sh
# README's test command: installs what it needs, builds, runs every test.
set -eu
cd "$(dirname "$0")/.."
sh tools/install-deps.sh
sh tools/build.sh
cd build
ctest --output-on-failure -j2 "$@"
