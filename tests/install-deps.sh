#!/usr/bin/env bash
# Installs from Debian what the test suite needs: the build tools and Clang, a
# second locale for the locale-independence test, clang-format, what makes and
# mounts a file system with whole-second times, strace and faketime for the
# builds under faults, man for the manual page, Debian's packaging tools for
# the package test, fakeroot for the `fakeroot cpack` of doc/packaging.md, the
# mingw-w64 cross compiler with Wine for the Windows build, the aarch64 cross
# compiler with qemu for the 64-bit Arm Linux build, and Debian's arm64 C
# library for Debian's arm64 package build. It looks first: with nothing
# missing it changes nothing and needs no root, for any user.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/install_lib.sh
source "$here/../tools/install_lib.sh"

packages=(cmake g++ clang git ninja-build make util-linux mount e2fsprogs xz-utils locales clang-format
          man-db build-essential dpkg-dev debhelper lintian strace faketime fakeroot
          wine wine32 libc6:arm64)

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
# toolchain files name them (<package>:<program> a line), asked with the CMake
# installed.
missing_cross() {
  local cross=() toolchain
  for toolchain in "$here"/../cmake/toolchains/{i686-w64-mingw32,aarch64-linux-gnu}.cmake; do
    mapfile -t -O "${#cross[@]}" cross < <(cut -d: -f1 <<<"$(cmake -P "$toolchain")")
  done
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
# Debian's architectures of Wine's 32-bit part and of the arm64 C library.
add_architectures=()
for architecture in i386 arm64; do
  grep -qx "$architecture" <<<"$(dpkg --print-foreign-architectures)" || add_architectures+=("$architecture")
done
add_locale=false
grep -qix 'de_DE.utf-\?8' <<<"$(locale -a)" || add_locale=true

if ((${#missing[@]} == 0 && ${#add_architectures[@]} == 0)) && [[ $add_locale == false ]]; then
  step "everything the tests need is installed"
  exit 0
fi
what=("${missing[@]}")
[[ $cross_known == true ]] || what+=("(then the mingw-w64 and aarch64 cross compilers, and qemu)")
for architecture in "${add_architectures[@]}"; do
  what+=("Debian's $architecture architecture")
done
[[ $add_locale == false ]] || what+=("the de_DE.UTF-8 locale")
root_or_stop "bash $(printf '%q' "$here/install-deps.sh")" "${what[@]}"

for architecture in "${add_architectures[@]}"; do
  step "adding Debian's $architecture architecture"
  "${as_root[@]}" dpkg --add-architecture "$architecture"
done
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
