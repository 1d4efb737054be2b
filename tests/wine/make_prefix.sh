#!/bin/sh
# Makes the headless Wine prefix that each Wine test binary copies for itself.
# Graphics=null: message boxes are real dialogs that nobody sees.
set -eu
template=$1
if [ -f "$template/.ready" ]; then exit 0; fi
# Emptied rather than removed: the folder may be a mount point (tools/wine10.sh).
mkdir -p "$template"
find "$template" -mindepth 1 -delete
export WINEPREFIX="$template" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f >/dev/null 2>&1
# The graphics driver is chosen when the desktop starts: stop this prefix's
# server so the next start uses the null driver.
wineserver -k || true
wineserver -w
touch "$template/.ready"
