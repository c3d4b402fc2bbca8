#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs (with sudo when not root):
#   scripts/setup.sh          what building and running the programs needs (scripts/run.sh)
#   scripts/setup.sh --test   that, and what the tests, the fuzzers, the Windows suite under Wine,
#                             the format check and the package check need (scripts/test.sh, CI)
# apt shows its progress on a terminal and is quiet otherwise (CI, logs).
set -euo pipefail
usage() { echo "usage: scripts/setup.sh [--test]" >&2; exit 2; }
bTest=0
for arg in "$@"; do
    case $arg in
        --test) bTest=1 ;;
        -h|--help) echo "usage: scripts/setup.sh [--test]   (Debian 12; see the comment at the top)"; exit 0 ;;
        *) usage ;;
    esac
done

# Building and running: compiler, CMake and Ninja, wxWidgets on GTK 3, the option parser of
# zelkor-cli, gputils' device headers with Python for the configuration-word table, and msgfmt
# for the message catalogues.
packages=(cmake ninja-build g++ pkg-config libwxgtk3.2-dev libgtk-3-dev libcli11-dev gputils python3 gettext)
if [ "$bTest" = 1 ]; then
    packages+=(
        googletest libgtest-dev libgmock-dev libbenchmark-dev # tests and benchmark programs
        clang libclang-rt-14-dev clang-format                 # fuzzers (libFuzzer, sanitizers), format check
        srecord                                               # HEX fixtures (gpasm is in gputils)
        xvfb xauth xdotool openbox x11-utils locales          # window tests on a virtual X server
        g++-mingw-w64-x86-64-posix wine64 imagemagick         # the Windows build, its suite, the window's screenshot
        dpkg-dev file lintian appstream desktop-file-utils shared-mime-info # the package and its checks
        strace                                                # the system-call count of the link
        ser2net                                               # network serial ports (raw TCP, RFC 2217)
    )
fi

SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
if [ -t 1 ] && [ "${CI:-}" != true ]; then
    $SUDO apt-get update
    $SUDO apt-get install -y "${packages[@]}"
else
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq "${packages[@]}" >/dev/null
fi

if [ "$bTest" = 1 ]; then
    # The tests of the stock buttons and texts in the desktop's language need a Russian and an
    # English locale.
    for loc in ru_RU en_US; do
        if ! locale -a | grep -qi "^$loc.utf-\?8$"; then
            grep -q "^$loc.UTF-8 UTF-8" /etc/locale.gen || echo "$loc.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
            $SUDO locale-gen >/dev/null
        fi
    done
fi
