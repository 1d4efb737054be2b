#!/bin/sh
# Takes a picture of every box the programs can show, for docs/images/.
# Runs each program in Wine's virtual desktop on a private X server, so the
# box gets its frame and caption, and grabs the screen. Rerun after a build:
#   sh tools/screenshots.sh
set -eu
cd "$(dirname "$0")/.."
out=docs/images
mkdir -p "$out"
work="$PWD/build/screenshots"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
rm -rf "$work"
mkdir -p "$work"
wineboot -i >/dev/null 2>&1
wineserver -w

display=:$((90 + $$ % 9))
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'wineserver -k 2>/dev/null || true; kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY="$display"
sleep 2

C="$WINEPREFIX/drive_c"
mkdir -p "$C/Package" "$C/NoEngine" "$C/Failing"
cp build/dist/x64/setup.exe build/dist/x64/Kestrowind.exe "$C/Package/"
cp build/dist/x64/setup.exe "$C/NoEngine/"
cp build/dist/x64/setup.exe "$C/Failing/"
cp build/windows-x64/tests/helpers/engine.exe "$C/Failing/run.exe"

cp build/windows-x64/tests/helpers/launch.exe "$C/"

# shot <picture> <program> <exact command line> [engine exit code]
# The launcher starts the program with exactly that command line and leaves
# its box open for the picture.
shot() {
    picture=$1 program=$2 cmdline=$3 engine_exit=${4:-0}
    printf 'app=%s\ncmdline=%s\npress=0\ntimeout=8000\nenv=ENGINE_EXIT=%s\n' \
        "$program" "$cmdline" "$engine_exit" | sed 's/\\/\\x5c/g' > "$C/request.txt"
    wine explorer /desktop=shot,520x200 'C:\launch.exe' 'C:\request.txt' >/dev/null 2>&1 &
    sleep 6
    import -window root -crop 520x200+0+0 +repage "$out/$picture.png"
    wineserver -k 2>/dev/null || true
    wineserver -w
    echo "$out/$picture.png"
}

shot kestrowind 'C:\Package\Kestrowind.exe' 'Kestrowind.exe Hello from Kestrowind'
shot setup-message 'C:\Package\setup.exe' 'setup.exe =Installing: 50% done'
shot setup-open-failed 'C:\Package\setup.exe' 'setup.exe %C:\Package\readme.txt'
shot setup-engine-missing 'C:\NoEngine\setup.exe' 'setup.exe'
shot setup-engine-failed 'C:\Failing\setup.exe' 'setup.exe' 3
shot setup-arguments-too-long 'C:\Package\setup.exe' "setup.exe +$(head -c 600 /dev/zero | tr '\0' a)"
