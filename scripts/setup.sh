#!/usr/bin/env bash
# Installs everything the build, the tests and the window need (Debian 12). Run as root or with sudo.
set -euo pipefail
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq cmake ninja-build g++ clang libclang-rt-14-dev googletest libgtest-dev libgmock-dev \
    libbenchmark-dev clang-format gputils srecord libwxgtk3.2-dev xvfb xauth xdotool openbox x11-utils >/dev/null
