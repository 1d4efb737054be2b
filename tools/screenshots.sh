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

# Wine draws boxes with a Tahoma of its own, which has no Japanese or
# Arabic letters, and under a German locale measures the text with one face
# and draws it with another, cutting off its last letter: for a box in
# another language, its faces are replaced by a font of this machine that
# has every letter.
replace_faces() {
    for face in Tahoma 'MS Shell Dlg' 'MS Shell Dlg 2' 'Microsoft Sans Serif'; do
        if [ -n "$1" ]; then
            wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ /d "$1" /f
        else
            wine reg delete 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /f
        fi
    done >/dev/null 2>&1
    wineserver -w
}

# shot <picture> <program> <exact command line> [engine exit code] [locale] [font]
# The launcher starts the program with exactly that command line and leaves
# its box open for the picture. Wine takes the user's language from the
# locale.
shot() {
    picture=$1 program=$2 cmdline=$3 engine_exit=${4:-0} locale=${5:-C.UTF-8} font=${6:-}
    [ -z "$font" ] || replace_faces "$font"
    printf 'app=%s\ncmdline=%s\npress=0\ntimeout=8000\nenv=ENGINE_EXIT=%s\n' \
        "$program" "$cmdline" "$engine_exit" | sed 's/\\/\\x5c/g' > "$C/request.txt"
    LC_ALL=$locale wine explorer /desktop=shot,520x200 'C:\launch.exe' 'C:\request.txt' \
        >/dev/null 2>&1 &
    sleep 6
    import -window root -crop 520x200+0+0 +repage "$out/$picture.png"
    wineserver -k 2>/dev/null || true
    wineserver -w
    [ -z "$font" ] || replace_faces ""
    echo "$out/$picture.png"
}

shot kestrowind 'C:\Package\Kestrowind.exe' 'Kestrowind.exe Hello from Kestrowind'
shot setup-message 'C:\Package\setup.exe' 'setup.exe =Installing: 50% done'
shot setup-open-failed 'C:\Package\setup.exe' 'setup.exe %C:\Package\readme.txt'
shot setup-engine-missing 'C:\NoEngine\setup.exe' 'setup.exe'
shot setup-engine-failed 'C:\Failing\setup.exe' 'setup.exe' 3
shot setup-arguments-too-long 'C:\Package\setup.exe' "setup.exe +$(head -c 600 /dev/zero | tr '\0' a)"
shot setup-engine-failed-de 'C:\Failing\setup.exe' 'setup.exe' 3 de_DE.UTF-8 'DejaVu Sans'
shot setup-engine-failed-ja 'C:\Failing\setup.exe' 'setup.exe' 3 ja_JP.UTF-8 'WenQuanYi Micro Hei'
shot setup-engine-failed-ar 'C:\Failing\setup.exe' 'setup.exe' 3 ar_SA.UTF-8 'DejaVu Sans'
