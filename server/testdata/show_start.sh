#!/bin/sh
# Started by "EXE[]" in the tests: writes its working folder and each argument on a line of its
# own into started.txt beside it.
pwd > started.txt
for a in "$@"; do printf '%s\n' "$a" >> started.txt; done
