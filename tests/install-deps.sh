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

packages=(cmake g++ clang git ninja-build make util-linux mount e2fsprogs xz-utils locales clang-format
          man-db build-essential dpkg-dev debhelper lintian strace faketime
          g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 wine wine32)
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
  "${packages[@]}" >/dev/null

if ! locale -a | grep -qix 'de_DE.utf-\?8'; then
  "${as_root[@]}" sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  "${as_root[@]}" locale-gen >/dev/null
fi
