#!/usr/bin/env bash
# Installs everything the build, the tests and the window need (Debian 12). Run as root or with sudo.
set -euo pipefail
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq cmake ninja-build g++ clang libclang-rt-14-dev googletest libgtest-dev libgmock-dev \
    libbenchmark-dev gputils srecord libwxgtk3.2-dev xvfb xauth xdotool \
    g++-mingw-w64-x86-64-posix wine64 >/dev/null
