# The test's home and temporary folder are folders of the build tree, and the
# XDG folders are left to follow HOME: what the programs that the tests run
# keep there stays in the build tree.
#   home_test.sh <build tree>
source "$(dirname "$0")/test_lib.sh"
build=$(cd "$1" && pwd -P)

for variable in HOME TMPDIR; do
  dir=$(cd "${!variable}" 2>/dev/null && pwd -P) || fail "$variable, [${!variable}], is no folder"
  [[ $dir == "$build"/* ]] || fail "$variable is $dir, outside the build tree $build"
done
for variable in XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME; do
  [[ -z ${!variable+set} ]] || fail "$variable is set, to [${!variable}]"
done
