# Stands in for a test that runs a program which cannot run on this machine
# (one built for another system, with no emulator for it): skipped, with the
# reason given.
#   cannot_run.sh <reason>
source "$(dirname "$0")/test_lib.sh"
skip machine "$1"
