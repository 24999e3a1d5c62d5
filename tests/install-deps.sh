#!/usr/bin/env bash
# Installs from Debian what the test suite needs: the build tools and Clang, a
# second locale for the locale-independence test, clang-format, what makes and
# mounts a file system with whole-second times, strace and faketime for the
# builds under faults, man for the manual page, Debian's
# packaging tools for the package test, and the mingw-w64 cross compiler with
# Wine for the Windows build.
set -euo pipefail

as_root=()
[[ $(id -u) == 0 ]] || as_root=(sudo)

# apt_get <arguments>: apt-get as root, noninteractive (through sudo too).
# While another apt (the daily update of a freshly booted machine, say) holds
# apt's locks, it waits for them, up to 10 minutes; any other failure ends
# the script.
apt_get() {
  local try log
  log=$(mktemp)
  for try in {1..120}; do
    if "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=5 "$@" \
      2>"$log"; then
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

packages=(cmake g++ clang git ninja-build make util-linux mount e2fsprogs xz-utils locales clang-format
          man-db build-essential dpkg-dev debhelper lintian strace faketime
          wine wine32)
# Each list is read whole before grep looks at it: under pipefail, a command
# that grep leaves early dies of SIGPIPE, which would read as "not there".
if ! grep -qx i386 <<<"$(dpkg --print-foreign-architectures)"; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
# The cross compilers, as the toolchain file names them (<package>:<program>
# a line), asked with the CMake just installed.
cross=$(cmake -P "$(dirname "$0")/../cmake/toolchains/i686-w64-mingw32.cmake")
# shellcheck disable=SC2046 # package names, a word each
apt_get install -y -qq --no-install-recommends $(cut -d: -f1 <<<"$cross") >/dev/null

if ! grep -qix 'de_DE.utf-\?8' <<<"$(locale -a)"; then
  "${as_root[@]}" sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  "${as_root[@]}" locale-gen >/dev/null
fi
