# The release tarball of this checkout as packagers get it: the test suite
# passes in a build of the unpacked tarball, and Debian builds a package of it,
# for this machine and cross-built for arm64. Each stage says on standard
# error that it starts, with the seconds so far, which ctest's verbose output
# and its log show.
#   tarball_test.sh <suite|debian-package|debian-package-arm64>
source "$(dirname "$0")/test_lib.sh"
source "$(dirname "$0")/build_lib.sh"
source "$(dirname "$0")/ctest_logs.sh"

case_name=$1

# stage <text>: says what the test does next.
stage() {
  printf 'tarball.%s, %d s: %s\n' "$case_name" "$SECONDS" "$*" >&2
}

# The tarball is made by the dist target of a throw-away repository holding
# this checkout's files as they are now, committed or not. A tree that is no
# checkout, such as the unpacked tarball itself, has nothing to make it of.
# Git is told to trust the checkout: in CI it may belong to another user.
top=$(cd "$source_dir" && pwd -P)
source_git() {
  GIT_CEILING_DIRECTORIES=${top%/*} git -c safe.directory="$top" -C "$top" "$@"
}
# An unpacked tarball has its archive revision filled in, also when a packager
# has made a repository of it.
if [[ $(source_git rev-parse --show-toplevel 2>/dev/null) != "$top" ]] ||
  ! grep -qF '$Format:' "$top/build_info/archive-revision"; then
  skip checkout "$source_dir is no Git checkout of the project (a release tarball?), so there is no tarball to make"
fi

[[ $case_name != debian-package* ]] || need dpkg-dev:dpkg-buildpackage debhelper:dh lintian:lintian
if [[ $case_name == debian-package-arm64 ]]; then
  # The cross compiler and qemu, as the toolchain file names them, and
  # Debian's arm64 C library, whose package dpkg-shlibdeps names and whose
  # loader runs the packaged program under qemu as on an arm64 system.
  toolchain=$top/cmake/toolchains/aarch64-linux-gnu.cmake
  tools=$(cmake -P "$toolchain") || fail "cmake -P $toolchain failed"
  # shellcheck disable=SC2086 # a <package>:<program> a line
  need $tools libc6:arm64:/lib/ld-linux-aarch64.so.1
fi

stage "making the release tarball of the checkout's files"
repo=$work/repo
mkdir -p "$repo"
source_git ls-files -z -co --exclude-standard |
  while IFS= read -r -d '' file; do [[ -e $top/$file ]] && printf '%s\0' "$file"; done |
  (cd "$top" && tar --null -T - -cf -) | tar -xf - -C "$repo"
git -C "$repo" init -q
commit "$repo" "2015-03-05T23:12:05-05:00"
id=$(head_id "$repo")
make_dist "$repo" "$work/dist-build"
tarball=$work/dist-build/tovaro-quil-$version.tar.gz

case $case_name in
suite)
  mkdir "$work/unpacked"
  tar -xzf "$tarball" -C "$work/unpacked"
  # The tarball's suite with the Git found, less the builds under faults:
  # those copy the same files into repositories of their own as the
  # checkout's suite does, which runs them. This is the one run of the
  # tarball's suite: the Debian package's build leaves it out.
  stage "configuring and building the unpacked tarball"
  TOVARO_QUIL_TEST_GITS='' configure "$work/unpacked/tovaro-quil-$version" "$work/tarball-build" \
    -D BUILD_TESTING=ON
  build "$work/tarball-build"
  stage "running the tarball's own suite"
  ctest --test-dir "$work/tarball-build" -j 8 --output-on-failure -E '^build\.fault\.' \
    >"$work/ctest.log" 2>&1 ||
    fail "the tarball's suite fails: $(cat "$work/ctest.log")"
  # Each test that is skipped there says whose the skip is. The machine may
  # lack what a test needs (a tool, root, a loop device, a locale, a Git that
  # makes some repositories); of the checkout the tarball lacks only what
  # this test itself needs.
  skipped=$(skipped_tests "$work/ctest.log" "$work/tarball-build/Testing/Temporary/LastTest.log")
  untold=$(grep -vE '^[^ ]+: (machine|checkout): ' <<<"$skipped" || true)
  expect_eq "tests skipped in the tarball that do not say whose the skip is" "" "$untold"
  expect_eq "tests skipped in the tarball for want of the checkout" "tarball.debian-package
tarball.debian-package-arm64
tarball.suite" "$(sed -n 's/^\([^ ]*\): checkout: .*/\1/p' <<<"$skipped" | sort)"
  printf '%s\n' "$skipped"
  grep -E 'tests passed' "$work/ctest.log"
  ;;
debian-package | debian-package-arm64)
  # Natively with the tests off (nocheck): the tarball's own suite runs in
  # tarball.suite, once a run. Cross-built for arm64, as
  # `dpkg-buildpackage -a arm64` builds by default, with its suite, where
  # debhelper gives CMake no emulator: the tests that run the arm64 program
  # are skipped, the others run. The packaged program runs under qemu.
  arch=$(dpkg --print-architecture) cross=() check=nocheck run=()
  if [[ $case_name == debian-package-arm64 ]]; then
    arch=arm64 cross=(-a arm64) check='' run=(qemu-aarch64)
  fi
  deb_dir=$work/deb
  mkdir "$deb_dir"
  cp "$tarball" "$deb_dir/tovaro-quil_$version.orig.tar.gz"
  tar -xzf "$deb_dir/tovaro-quil_$version.orig.tar.gz" -C "$deb_dir"
  pkg=$deb_dir/tovaro-quil-$version
  # The packaging is the distribution's, not the project's: a minimal one
  # with placeholder metadata. The C++ compiler comes with build-essential,
  # which Debian assumes (and, for arm64, crossbuild-essential-arm64): g++
  # among the build dependencies would name arm64's own g++ in the cross build.
  mkdir -p "$pkg/debian/source"
  echo "3.0 (quilt)" >"$pkg/debian/source/format"
  cat >"$pkg/debian/control" <<'EOF'
Source: tovaro-quil
Section: devel
Priority: optional
Maintainer: Test Packager <packager@example.com>
Build-Depends: debhelper-compat (= 13), cmake, ninja-build, git, man-db
Standards-Version: 4.6.2
Rules-Requires-Root: no

Package: tovaro-quil
Architecture: any
Depends: ${shlibs:Depends}, ${misc:Depends}
Description: reports which build of tovaro-quil it is
 tovaro-quil-version prints the package version, the abbreviated Git commit
 id and the commit date that the build stamped in.
EOF
  cat >"$pkg/debian/changelog" <<EOF
tovaro-quil ($version-1) unstable; urgency=medium

  * Package built by the project's test suite.

 -- Test Packager <packager@example.com>  Thu, 05 Mar 2015 23:12:05 -0500
EOF
  cat >"$pkg/debian/copyright" <<'EOF'
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tovaro-quil

Files: *
Copyright: 2015 The tovaro-quil developers
License: placeholder
 Placeholder of the test package.
EOF
  printf '%s\n' '#!/usr/bin/make -f' 'export DEB_BUILD_MAINT_OPTIONS = hardening=+all' '' '%:' \
    $'\tdh $@ --buildsystem=cmake+ninja' >"$pkg/debian/rules"
  chmod +x "$pkg/debian/rules"

  # Debian builds with its own tools and its default compiler (for arm64,
  # aarch64-linux-gnu-g++), whichever ones the suite was given or PATH holds:
  # dpkg-buildpackage would pass CC and CXX on.
  stage "building the Debian package for $arch"
  (cd "$pkg" && unset CC CXX && export PATH=/usr/sbin:/usr/bin:/sbin:/bin &&
    DEB_BUILD_OPTIONS="$check parallel=$(nproc)" dpkg-buildpackage -us -uc -b "${cross[@]}") \
    >"$work/dpkg.log" 2>&1 || fail "dpkg-buildpackage: $(tail -n 80 "$work/dpkg.log")"
  if [[ -z $check ]]; then
    # Each test that runs the arm64 program says that nothing can run it, and
    # every other test passes.
    skipped=$(skipped_tests "$work/dpkg.log" "$pkg/obj-aarch64-linux-gnu/Testing/Temporary/LastTest.log")
    expect_eq "tests skipped in the arm64 build" "build_info.values
package.TGZ
version_report.arguments
version_report.output
version_report.stdin
version_report.write-errors" "$(cut -d: -f1 <<<"$skipped" | sort)"
    expect_eq "skips in the arm64 build that name neither the target nor the missing emulator" "" \
      "$(grep -vE '^[^ ]+: machine: .*Linux aarch64.*CMAKE_CROSSCOMPILING_EMULATOR' <<<"$skipped" || true)"
  fi

  deb=$deb_dir/tovaro-quil_$version-1_$arch.deb
  dpkg-deb -c "$deb" >"$work/contents"
  # CHANGELOG.md is the upstream changelog that dh_installchangelogs finds.
  for path in ./usr/bin/tovaro-quil-version ./usr/share/man/man1/tovaro-quil-version.1.gz \
    ./usr/share/doc/tovaro-quil/changelog.gz; do
    grep -qE " $path\$" "$work/contents" || fail "$deb lacks $path: $(cat "$work/contents")"
  done
  dpkg-deb -x "$deb" "$work/root"
  gzip -dc "$work/root/usr/share/doc/tovaro-quil/changelog.gz" | cmp - "$top/CHANGELOG.md" ||
    fail "the package's upstream changelog is not CHANGELOG.md"
  want=$(expected_output "$id" "$first_date"; echo .)
  expect_eq "output of the packaged program" "$want" "$("${run[@]}" "$work/root/usr/bin/tovaro-quil-version"; echo .)"

  stage "checking the package with lintian"
  # lintian's errors and warnings, but for the one about the placeholder
  # changelog above, which a real packaging replaces.
  lintian --fail-on none "$deb_dir"/tovaro-quil_$version-1_*.changes >"$work/lintian.log" 2>&1
  problems=$(grep -E '^[EW]: ' "$work/lintian.log" | grep -vE ': initial-upload-closes-no-bugs( |$)' || true)
  expect_eq "lintian's errors and warnings" "" "$problems"
  ;;
*) fail "no test case $case_name" ;;
esac
