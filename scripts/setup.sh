#!/usr/bin/env bash
# Installs everything the build, the tests and the window need (Debian 12). Run as root or with sudo.
set -euo pipefail
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq cmake ninja-build g++ clang libclang-rt-14-dev googletest libgtest-dev libgmock-dev \
    libbenchmark-dev clang-format gputils srecord libwxgtk3.2-dev libgtk-3-dev xvfb xauth xdotool openbox x11-utils locales gettext \
    g++-mingw-w64-x86-64-posix wine64 >/dev/null
# The tests of the stock buttons and texts in the desktop's language need a Russian and an English locale.
for loc in ru_RU en_US; do
    if ! locale -a | grep -qi "^$loc.utf-\?8$"; then
        grep -q "^$loc.UTF-8 UTF-8" /etc/locale.gen || echo "$loc.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
        $SUDO locale-gen >/dev/null
    fi
done
