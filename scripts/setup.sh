#!/usr/bin/env bash
# Installs everything the build, the tests and the window need (Debian 12). Run as root or with sudo.
set -euo pipefail
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq cmake ninja-build g++ clang libclang-rt-14-dev googletest libgtest-dev libgmock-dev \
    libbenchmark-dev clang-format gputils srecord libwxgtk3.2-dev libgtk-3-dev xvfb xauth xdotool openbox x11-utils locales \
    g++-mingw-w64-x86-64-posix wine64 libcli11-dev python3 imagemagick >/dev/null
# The window test of the stock buttons in the desktop's language needs a Russian locale.
if ! locale -a | grep -qi "^ru_RU.utf-\?8$"; then
    grep -q "^ru_RU.UTF-8 UTF-8" /etc/locale.gen || echo "ru_RU.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null
fi
