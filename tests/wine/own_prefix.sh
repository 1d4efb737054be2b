# Sourced by scripts that run the programs under Wine:
#   PREFIX_NAME=<name>; . tests/wine/own_prefix.sh
# Gives the script a headless prefix build/wine-<name> of its own, copied from
# the shared template, keeps its server warm and stops only that server when
# the script ends. Sets C to the prefix's drive C.
export WINEPREFIX="$PWD/build/wine-$PREFIX_NAME" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY
sh tests/wine/make_prefix.sh "$PWD/build/wine-template"
rm -rf "$WINEPREFIX"
cp -a build/wine-template "$WINEPREFIX"
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wine cmd /c exit
C="$WINEPREFIX/drive_c"
