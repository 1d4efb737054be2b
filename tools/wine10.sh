#!/bin/sh
# Runs the Wine suites under a second Windows implementation: Debian 13's
# Wine 10, in a chroot of its own beside Debian 12's Wine 8.
#   sh tools/wine10.sh prefix <template>   makes the chroot once (reused while
#                                          its packages are the same), then
#                                          Wine 10's prefix template
#   sh tools/wine10.sh run <command...>    runs a command in the chroot, from
#                                          the tree's top folder
# The chroot lies outside the repository (WINE10_ROOT, by default
# /var/tmp/quarn-wine10). The build tree is bind-mounted at its own path, so
# the test programs and the Windows programs are used as they are built;
# Wine 10's prefixes go to folders of their own, mounted over the ones Wine 8
# uses, so both may run at once. Every mount is made in a mount namespace of
# the command's own and goes with it, however the command ends.
set -eu
ROOT=${WINE10_ROOT:-/var/tmp/quarn-wine10}
TREE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$TREE/build
PACKAGES="wine wine64 openssl osslsigncode locales"

# The chroot, made with Debian's own tools from Debian's own packages, and
# the locale of the double-byte code page tests (932).
make_root() {
    if [ -f "$ROOT/.quarn-ready" ] && [ "$(cat "$ROOT/.quarn-ready")" = "$PACKAGES" ]; then
        return
    fi
    started=$(date +%s)
    if [ ! -x "$ROOT/usr/bin/apt-get" ]; then
        if ! command -v debootstrap >/dev/null; then
            DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
        fi
        case $ROOT in /var/tmp/*|/tmp/*|"$BUILD"/*) rm -rf "$ROOT" ;; esac
        debootstrap --variant=minbase trixie "$ROOT" >/dev/null
    fi
    unshare -m sh -eu -c '
        mount -t proc proc "$1/proc"
        mount --bind /dev "$1/dev"
        chroot "$1" apt-get update -qq
        chroot "$1" env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -qq --no-install-recommends $2 >/dev/null
        chroot "$1" localedef -i ja_JP -f UTF-8 ja_JP.UTF-8' sh "$ROOT" "$PACKAGES"
    echo "$PACKAGES" > "$ROOT/.quarn-ready"
    echo "Wine 10 chroot made in $(($(date +%s) - started)) s: $ROOT"
}

# Runs a command in the chroot, with /proc, /dev and the build tree mounted
# and Wine 10's own prefix folders in place of Wine 8's. Wine 10 aborts when
# TMPDIR is set, even to /tmp.
run_inside() {
    mkdir -p "$BUILD/wine10-prefixes" "$BUILD/wine10-template" "$BUILD/wine-prefixes" \
        "$BUILD/wine-template" "$ROOT$TREE"
    unshare -m sh -eu -c '
        root=$1 tree=$2 build=$3
        shift 3
        mount --make-rprivate /
        mount -t proc proc "$root/proc"
        mount --bind /dev "$root/dev"
        mount --bind "$tree" "$root$tree"
        mount --bind "$build/wine10-prefixes" "$root$build/wine-prefixes"
        mount --bind "$build/wine10-template" "$root$build/wine-template"
        exec chroot "$root" sh -c '"'"'cd "$0" && exec env -u TMPDIR HOME=/root "$@"'"'"' \
            "$tree" "$@"' sh "$ROOT" "$TREE" "$BUILD" "$@"
}

command=${1:-}
[ $# -gt 0 ] && shift
case $command in
prefix)
    make_root
    run_inside sh "$TREE/tests/wine/make_prefix.sh" "$1"
    ;;
run)
    run_inside "$@"
    ;;
*)
    echo "usage: sh tools/wine10.sh prefix <template> | run <command...>" >&2
    exit 2
    ;;
esac
