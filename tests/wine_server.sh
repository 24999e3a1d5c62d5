# The Wine server of the build's prefix, for the Windows tests, which run
# programs in that prefix at once: started once before them and kept until
# they end. Each program would otherwise start a server of its own when it
# finds none, and two that start at once may each start one.
#   wine_server.sh start|stop <emulator>...
# start sets the prefix up too; stop ends its server.
source "$(dirname "$0")/test_lib.sh"
need wine:wineserver

action=$1
shift
emulator=("$@")
prefix=
for argument in "${emulator[@]}"; do
  [[ $argument == WINEPREFIX=* ]] && prefix=${argument#WINEPREFIX=}
done
[[ -n $prefix ]] || fail "the emulator gives no WINEPREFIX: $*"
# The emulator's environment, with wineserver in place of wine.
server=("${emulator[@]:0:${#emulator[@]}-1}" wineserver)

case $action in
start)
  mkdir -p "$prefix"
  # A server of an earlier run, which ends a few seconds after its last
  # program, is waited for; the new one stays until it is stopped, and so do
  # the prefix's services that wineboot starts. Neither keeps this script's
  # output open, so that ctest sees the script end.
  "${server[@]}" -w
  "${server[@]}" -p </dev/null >"$work/server.log" 2>&1 ||
    fail "wineserver -p failed: $(cat "$work/server.log")"
  "${emulator[@]}" wineboot --init </dev/null >"$work/wineboot.log" 2>&1 ||
    fail "wineboot --init failed: $(cat "$work/wineboot.log")"
  ;;
stop) "${server[@]}" -k ;;
*) fail "no action $action" ;;
esac
