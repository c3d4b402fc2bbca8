#!/bin/sh
# Runs a program on a private virtual X server. The search for a free display starts at a random
# number, so that test runs of several builds at once do not race for the same one.
exec xvfb-run -a -n "$(( 100 + $(od -An -N2 -tu2 /dev/urandom) % 5000 ))" -s "-screen 0 1280x1024x24" "$@"
