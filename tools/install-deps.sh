#!/bin/sh
# Installs what building and testing need on Debian 12. Safe to run again.
set -eu
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# wine32 is not wanted: on 64-bit-only machines it breaks Wine for 64-bit programs.
$SUDO apt-get install -y -qq \
    cmake make g++ libgtest-dev clang libclang-rt-14-dev \
    g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 \
    wine wine64 locales xvfb xdotool imagemagick openssl osslsigncode nsis python3-pefile wixl \
    fonts-wqy-microhei >/dev/null
# A double-byte ANSI code page (932) for the tests of folder names whose
# second byte is a backslash.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP.utf8$'; then
    $SUDO localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi
