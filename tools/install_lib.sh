# shellcheck shell=bash
# Helpers of the install steps of tools/build-and-run.sh and
# tests/install-deps.sh: they say each step, and become root for apt only
# when something is missing. tests/run-all.sh looks with them for the build's
# tools. Sourced, not run.

# step <text>: says what the script does next.
step() {
  printf '%s: %s\n' "${0##*/}" "$*"
}

# The packages and programs that a build of the tool needs, <Debian
# package>:<program> each.
build_tools=(cmake:cmake g++:g++ git:git ninja-build:ninja)

# missing_programs <package>:<program>...: the packages of those programs
# that are not on PATH, a line each.
missing_programs() {
  local pair
  for pair; do
    command -v "${pair#*:}" >/dev/null || echo "${pair%%:*}"
  done
}

# become_root <what is missing>...: sets the command prefix as_root that runs
# a command as root: none for root, sudo for a user whom sudo lets (asking for
# the password only where there is a terminal to ask on, after saying what is
# missing and why it asks). Fails where there is no such way.
become_root() {
  as_root=()
  [[ $(id -u) != 0 ]] || return 0
  as_root=(sudo)
  command -v sudo >/dev/null || return 1
  sudo -n true 2>/dev/null && return 0
  { : </dev/tty; } 2>/dev/null || return 1
  step "missing: $*; installing it needs root: sudo asks for a password" >&2
  sudo -v
}

# root_or_stop <root's command> <what is missing>...: becomes root for the
# install, or else names what is missing and the command to run as root, and
# ends the script with status 1.
root_or_stop() {
  become_root "${@:2}" && return 0
  {
    echo "${0##*/}: missing: ${*:2}"
    echo "Installing it needs root, which this user could not become (there is no sudo, or sudo refused,"
    echo "or it would ask for a password with no terminal to ask on)."
    echo "As root (su -), run:"
    echo "  $1"
  } >&2
  exit 1
}

# apt_get <arguments>: apt-get as root, noninteractive (through sudo too),
# without debconf's warnings (that it puts off configuring the packages while
# apt-utils is not installed). While another apt (the daily update of a
# freshly booted machine, say) holds apt's locks, it waits for them, up to 10
# minutes; any other failure ends the script.
apt_get() {
  local log
  log=$(mktemp)
  for _ in {1..120}; do
    if "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive DEBCONF_NOWARNINGS=yes \
      apt-get -o DPkg::Lock::Timeout=5 "$@" 2>"$log"; then
      cat "$log" >&2
      rm -f "$log"
      return 0
    fi
    grep -qE "Could not get lock|Unable to acquire the dpkg frontend lock" "$log" || break
    sleep 5
  done
  cat "$log" >&2
  rm -f "$log"
  return 1
}

# install_packages <package>...: installs them as root, saying first how many
# packages that makes with what they need, new and upgraded apart, as apt-get
# works it out (without the counts where it cannot work them out).
install_packages() {
  local summary upgraded new counts="" needs="what they need"
  (($# > 1)) || needs="what it needs"
  summary=$(LC_ALL=C apt-get -s install --no-install-recommends "$@" 2>/dev/null || true)
  read -r upgraded new <<<"$(sed -n 's/^\([0-9]*\) upgraded, \([0-9]*\) newly installed,.*/\1 \2/p' <<<"$summary")"
  if [[ -n $new ]]; then
    counts=": $new new packages"
    ((new != 1)) || counts=": 1 new package"
    ((upgraded == 0)) || counts+=", $upgraded upgraded"
  fi
  step "installing $*, with $needs$counts"
  apt_get install -y -qq --no-install-recommends "$@" >/dev/null
}
