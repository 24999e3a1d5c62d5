# Setting up a Wine prefix with the build's emulator writes nothing into HOME
# but caches: Wine's menu builder, which would add menu entries and file
# types for the desktop, is off.
#   wine_prefix_test.sh <emulator>...
source "$(dirname "$0")/test_lib.sh"
need wine:wineserver

# The build's emulator, with a prefix of this test's own, whose server keeps
# its folder in this test's TMPDIR.
prefix=$work/prefix
emulator=("${@/#WINEPREFIX=*/WINEPREFIX=$prefix}")
[[ " ${emulator[*]} " == *" WINEPREFIX=$prefix "* ]] || fail "the emulator gives no WINEPREFIX: $*"
export TMPDIR=$work
mkdir "$work/home"
HOME=$work/home "${emulator[@]}" wineboot --init >"$work/wine.log" 2>&1 ||
  fail "wineboot --init failed: $(cat "$work/wine.log")"
# The prefix's server ends before the prefix goes.
WINEPREFIX=$prefix wineserver -w

left=$(cd "$work/home" && find . -mindepth 1 ! -path ./.cache ! -path './.cache/*' | sort)
expect_eq "what setting up a Wine prefix left in HOME" "" "$left"
