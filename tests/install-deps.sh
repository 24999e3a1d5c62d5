#!/usr/bin/env bash
# Installs from Debian what the test suite needs: the build tools and Clang, a
# second locale for the locale-independence test, clang-format, what makes and
# mounts a file system with whole-second times, strace and faketime for the
# builds under faults, man for the manual page, Debian's packaging tools for
# the package test, fakeroot for the README's `fakeroot cpack`, and the
# mingw-w64 cross compiler with Wine for the Windows build. It looks first:
# with nothing missing it changes nothing and needs no root, for any user.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/install_lib.sh
source "$here/../tools/install_lib.sh"

packages=(cmake g++ clang git ninja-build make util-linux mount e2fsprogs xz-utils locales clang-format
          man-db build-essential dpkg-dev debhelper lintian strace faketime fakeroot
          wine wine32)

# missing_packages <package>...: those of the packages that dpkg does not have
# installed, a line each.
missing_packages() {
  local package
  for package; do
    grep -qx installed <<<"$(dpkg-query -W -f='${db:Status-Status}\n' "$package" 2>/dev/null)" ||
      echo "$package"
  done
}

# missing_cross: the cross compilers' packages that are missing, as the
# toolchain file names them (<package>:<program> a line), asked with the CMake
# installed.
missing_cross() {
  local cross
  mapfile -t cross < <(cut -d: -f1 <<<"$(cmake -P "$here/../cmake/toolchains/i686-w64-mingw32.cmake")")
  missing_packages "${cross[@]}"
}

step "checking what is installed of the ${#packages[@]} packages the tests need, and the cross compilers"
mapfile -t missing < <(missing_packages "${packages[@]}")
cross_known=false
if command -v cmake >/dev/null; then
  cross_known=true
  mapfile -t -O "${#missing[@]}" missing < <(missing_cross)
fi
# Each list is read whole before grep looks at it: under pipefail, a command
# that grep leaves early dies of SIGPIPE, which would read as "not there".
add_i386=false
grep -qx i386 <<<"$(dpkg --print-foreign-architectures)" || add_i386=true
add_locale=false
grep -qix 'de_DE.utf-\?8' <<<"$(locale -a)" || add_locale=true

if ((${#missing[@]} == 0)) && [[ $add_i386 == false && $add_locale == false ]]; then
  step "everything the tests need is installed"
  exit 0
fi
what=("${missing[@]}")
[[ $cross_known == true ]] || what+=("(then the mingw-w64 cross compilers)")
[[ $add_i386 == false ]] || what+=("Debian's i386 architecture")
[[ $add_locale == false ]] || what+=("the de_DE.UTF-8 locale")
root_or_stop "bash $(printf '%q' "$here/install-deps.sh")" "${what[@]}"

if [[ $add_i386 == true ]]; then
  step "adding Debian's i386 architecture, for Wine's 32-bit part"
  "${as_root[@]}" dpkg --add-architecture i386
fi
if ((${#missing[@]} > 0)); then
  step "updating apt's package lists"
  apt_get update -qq
  install_packages "${missing[@]}"
fi
if [[ $cross_known == false ]]; then
  mapfile -t missing < <(missing_cross)
  ((${#missing[@]} == 0)) || install_packages "${missing[@]}"
fi
if [[ $add_locale == true ]]; then
  step "making the de_DE.UTF-8 locale"
  "${as_root[@]}" sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  "${as_root[@]}" locale-gen >/dev/null
fi
step "done: everything the tests need is installed"
