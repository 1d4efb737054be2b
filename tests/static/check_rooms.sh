#!/bin/sh
# Checks that setup's includes run only down: the run at the top, list/ and
# removal/ below it, system/ beneath both, and limits.h and common/ at the
# bottom. list/ and removal/ never include each other, and nothing below
# the run includes one of the run's files.
#   check_rooms.sh <source folder>
set -u
cd "$1/setup"
failures=0
# room, and the folders its includes may reach (relative to setup/)
check() {
    room=$1 allowed=$2
    for file in "$room"/*.h "$room"/*.cpp; do
        [ -f "$file" ] || continue
        grep -o '#include "[^"]*"' "$file" | sed 's/#include "//; s/"$//' | while read -r name; do
            # Where the include leads, as a path below the source folder.
            target=$(realpath -m --relative-to=.. "$room/$name")
            ok=no
            for place in $allowed; do
                case "$target" in "$place"*) ok=yes ;; esac
            done
            [ $ok = yes ] || echo "FAIL: $file includes $name ($target)"
        done
    done
}
out=$(
    check system "setup/system/ setup/limits.h common/"
    check list "setup/list/ setup/system/ setup/limits.h common/"
    check removal "setup/removal/ setup/system/ setup/limits.h common/"
)
if [ -n "$out" ]; then
    echo "$out"
    exit 1
fi
echo "setup's rooms: every include runs down"
