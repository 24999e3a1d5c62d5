# The Windows program cross-built from a throw-away repository with real
# CMake and Git: its version resource names the commit the build is stamped
# with, after a plain build as after a new commit or new values, and a restamp
# that finds the same values compiles nothing (resources); its release archive
# right after configuring and right after a commit, checked under Wine
# (package).
#   build_for_windows.sh <case> [generator]
source "$(dirname "$0")/test_lib.sh"
generator=${2:-Ninja}
source "$(dirname "$0")/build_lib.sh"

# The cross compilers, as the toolchain file names them.
toolchain=$source_dir/cmake/toolchains/i686-w64-mingw32.cmake
tools=$(cmake -P "$toolchain") || fail "cmake -P $toolchain failed"
# shellcheck disable=SC2086 # a <package>:<program> a line
need $tools

# Flags that a builder gives the compilers of this machine, as
# dpkg-buildpackage does, are not for the cross compiler.
unset CPPFLAGS CFLAGS CXXFLAGS LDFLAGS RCFLAGS

repo="$work/my repo"
out="$work/build dir"
new_repo "$repo"
configure "$repo" "$out" -D "CMAKE_TOOLCHAIN_FILE=$repo/cmake/toolchains/i686-w64-mingw32.cmake"
# The cross binutils, as the build found them.
objdump=$(sed -n 's/^CMAKE_OBJDUMP:FILEPATH=//p' "$out/CMakeCache.txt")
objcopy=$(sed -n 's/^CMAKE_OBJCOPY:FILEPATH=//p' "$out/CMakeCache.txt")
exe=$out/version_report/tovaro-quil-version.exe

# expect_resource <commit id>: the program as Windows sees it, with that
# commit in its product version.
expect_resource() {
  bash "$source_dir/tests/windows_pe_test.sh" "$exe" "$objdump" "$objcopy" "$1" ||
    fail "the program's resources after: $(cat "$work/build.log")"
}

# What the build has made or stamped, with modification times.
made() {
  find "$out" \( -name '*.obj' -o -name '*.res' -o -name tovaro-quil-version.exe -o -name stamped_values.cpp \
    -o -name product_version.rc \) -type f -printf '%P %T@\n' | sort
}

case $1 in
resources)
  build "$out"
  expect_resource "$(head_id "$repo")"
  expect_noop "$out"

  # A new commit and a plain build: the resource is stamped and compiled again;
  # main.cpp's object stays as it was.
  before=$(made)
  commit "$repo" "2024-01-02T03:04:05+09:00"
  build "$out"
  expect_resource "$(head_id "$repo")"
  expect_eq "main.cpp's object after a commit" "$(grep main <<<"$before")" "$(grep main <<<"$(made)")"
  expect_noop "$out"

  # HEAD moves to a new branch at the same commit: the build stamps again,
  # finds the same values and writes, compiles and links nothing.
  git -C "$repo" checkout -q -b same-commit
  before=$(made)
  build "$out"
  expect_in "$work/build.log" "Stamping the build information"
  expect_eq "what a restamp of the same commit made" "$before" "$(made)"
  expect_noop "$out"

  # The packager's values, given to a configured build, and a changed manifest.
  packaged=0123456789abcdef0123456789abcdef01234567
  configure "$repo" "$out" -D "TOVARO_QUIL_REVISION_ID=$packaged" -D TOVARO_QUIL_REVISION_TIME=1425564725
  build "$out"
  expect_resource "$packaged"
  sed -i 's|</assembly>|<!-- changed -->&|' "$repo/version_report/tovaro-quil-version.manifest"
  build "$out"
  "$objcopy" -O binary --only-section=.rsrc "$exe" "$work/rsrc"
  grep -qaF "<!-- changed -->" "$work/rsrc" || fail "the program's manifest is not the changed one"
  expect_noop "$out"
  ;;
package)
  # CPack right after configuring and right after a commit, with no build
  # between, and the package target, as in build_from_git.sh.
  need wine:wine
  configure_for_windows() {
    configure "$@" -D "CMAKE_TOOLCHAIN_FILE=$repo/cmake/toolchains/i686-w64-mingw32.cmake"
  }
  # One server for the prefix, for the whole case, as the Windows suite has:
  # a program started as the last one's server ends may start another.
  emulator=(env "WINEPREFIX=$work/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
    wine)
  bash "$(dirname "$0")/wine_server.sh" start "${emulator[@]}"
  at_exit 'bash "$(dirname "$0")/wine_server.sh" stop "${emulator[@]}"'
  expect_packing configure_for_windows "$repo" ZIP "$objdump" "${emulator[@]}"
  ;;
*) fail "no test case $1" ;;
esac
