# Builds outside a Git checkout, with real `git archive`, tarballs and CMake
# runs: release tarballs, packagers' values, and reproducible bytes.
#   build_outside_git.sh <case>
source "$(dirname "$0")/test_lib.sh"
source "$(dirname "$0")/build_lib.sh"

repo=$work/repo
new_repo "$repo"
id=$(head_id "$repo")

# unpack_dist <dir>: makes the release tarball of the fixture with the dist
# target and unpacks it into <dir>.
unpack_dist() {
  make_dist "$repo" "$work/dist-build"
  mkdir -p "$1"
  tar -xzf "$work/dist-build/tovaro-quil-2.1.15.tar.gz" -C "$1"
  [[ -d $1/tovaro-quil-2.1.15 ]] || fail "the tarball does not unpack into tovaro-quil-2.1.15/"
}

# expect_builds <source> <build>: configures and builds, then checks that the
# tool prints the fixture's commit and that a build after that does nothing,
# also after a build that stamped again with the same values.
expect_builds() {
  configure "$1" "$2"
  build "$2"
  expect_tool "$2" "$id" "$first_date"
  expect_noop "$2"
  touch "$1/build_info/archive-revision"
  build "$2"
  expect_noop "$2"
}

case $1 in
tarball)
  unpack_dist "$work/plain"
  expect_builds "$work/plain/tovaro-quil-2.1.15" "$work/plain-build"

  # Unpacked inside another repository, and made the first commit of a new
  # packaging repository: still the archive's commit, not the other one's.
  other=$work/other
  git init -q "$other"
  unpack_dist "$other"
  commit "$other" "2020-06-06T06:06:06+00:00"
  expect_builds "$other/tovaro-quil-2.1.15" "$work/nested-build"

  packaging=$work/packaging/tovaro-quil-2.1.15
  unpack_dist "$work/packaging"
  git -C "$packaging" init -q
  commit "$packaging" "2021-07-07T07:07:07+00:00"
  expect_builds "$packaging" "$work/packaging-build"

  # A stamp that is filled in with anything but a commit stops the build.
  printf '0123456789abcdef"; evil();\n1425564725\n' >"$work/plain/tovaro-quil-2.1.15/build_info/archive-revision"
  ! configure "$work/plain/tovaro-quil-2.1.15" "$work/bad-stamp-build" 2>/dev/null ||
    fail "configured with a bad archive stamp"
  expect_in "$work/configure.log" "build_info/archive-revision gives the commit id"
  # Megabytes of garbage are neither read nor quoted whole.
  head -c 4000000 /dev/zero | tr '\0' 'x' >"$work/plain/tovaro-quil-2.1.15/build_info/archive-revision"
  ! configure "$work/plain/tovaro-quil-2.1.15" "$work/bad-stamp-build" 2>/dev/null ||
    fail "configured with a garbage archive stamp"
  expect_in "$work/configure.log" "gives the commit id 'xxxxxxxx"
  (($(wc -c <"$work/configure.log") < 4000)) || fail "the garbage went into the log"

  # A copy with no Git data and no values stops at configure, naming the ways out.
  copy_project "$work/bare"
  ! configure "$work/bare" "$work/bare-build" 2>/dev/null || fail "configured with no source of values"
  for way in "Git checkout" "git archive" TOVARO_QUIL_REVISION_ID TOVARO_QUIL_REVISION_TIME; do
    expect_in "$work/configure.log" "$way"
  done
  ;;
packager-values)
  copy_project "$work/tree"
  good=0123456789abcdef0123456789ABCDEF01234567
  # <commit id>|<commit time>|<what the build must do: a date, or "stops: <message>">
  table=(
    "$good|1425564725|Thu Mar 05 14:12:05 2015"
    "ABCDEF01|0|Thu Jan 01 00:00:00 1970"
    "0123456|1425564725|stops: a commit id is at least 8 hexadecimal digits"
    "0123456g|1425564725|stops: a commit id is at least 8 hexadecimal digits"
    "01234567\"|1425564725|stops: a commit id is at least 8 hexadecimal digits"
    "01234567;x|1425564725|stops: a commit id is at least 8 hexadecimal digits"
    "01234567|-1|stops: a commit time is Unix seconds"
    "01234567|12ab|stops: a commit time is Unix seconds"
    "01234567|253402300800|stops: a commit time is Unix seconds"
    "01234567||stops: give both or neither"
    "|1425564725|stops: give both or neither"
  )
  for row in "${table[@]}"; do
    IFS='|' read -r given_id given_time want <<<"$row"
    rm -rf "$work/values-build"
    if [[ $want == stops:* ]]; then
      ! configure "$work/tree" "$work/values-build" -D "TOVARO_QUIL_REVISION_ID=$given_id" \
        -D "TOVARO_QUIL_REVISION_TIME=$given_time" 2>/dev/null || fail "configured with [$row]"
      expect_in "$work/configure.log" "${want#stops: }"
    else
      configure "$work/tree" "$work/values-build" -D "TOVARO_QUIL_REVISION_ID=$given_id" \
        -D "TOVARO_QUIL_REVISION_TIME=$given_time"
      build "$work/values-build"
      lower=${given_id,,}
      expect_tool "$work/values-build" "$lower" "$want"
      expect_noop "$work/values-build"
      touch "$work/tree/build_info/build_info.cpp.in"
      build "$work/values-build"
      expect_noop "$work/values-build"
    fi
  done

  # The packager's values win over Git.
  rm -rf "$work/values-build"
  configure "$repo" "$work/values-build" -D TOVARO_QUIL_REVISION_ID=$good -D TOVARO_QUIL_REVISION_TIME=0
  build "$work/values-build"
  expect_tool "$work/values-build" "$good" "Thu Jan 01 00:00:00 1970"
  ;;
reproducible)
  # One commit built twice, from other source and build paths, at another
  # time, in another locale and time zone: the same bytes, naming no path of
  # either build. Also with debug information, and with Debian's build flags
  # taken in the source tree as Debian does (their own file prefix map then
  # covers the source tree, not a build tree outside it).
  unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
  other_src=$work/a-much-longer-source-path
  git clone -q "$repo" "$other_src"
  # <build type>|<where the compiler and linker flags come from>
  table=("Release|" "RelWithDebInfo|" "None|dpkg-buildflags")
  for row in "${table[@]}"; do
    IFS='|' read -r type flags <<<"$row"
    if [[ $flags == dpkg-buildflags ]] && ! command -v dpkg-buildflags >/dev/null; then
      [[ ${CI:-} != true ]] || fail "dpkg-buildflags is missing (apt-get install dpkg-dev)"
      echo "note: no dpkg-buildflags here (apt-get install dpkg-dev): [$row] left out"
      continue
    fi
    one=$work/one-$type two=$work/build/second/two-$type
    for src in "$repo" "$other_src"; do
      (
        out=$one
        if [[ $src == "$other_src" ]]; then
          sleep 1
          export LC_ALL=de_DE.UTF-8 TZ=Pacific/Kiritimati
          out=$two
        fi
        if [[ $flags == dpkg-buildflags ]]; then
          cd "$src"
          CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
          export CXXFLAGS LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
        fi
        configure "$src" "$out" -D CMAKE_BUILD_TYPE=$type
        build "$out"
      )
    done
    program=version_report/tovaro-quil-version
    cmp "$one/$program" "$two/$program" || fail "[$row]: two builds of one commit differ"
    for tree in "$one" "$two"; do
      ! grep -qaF "$work" "$tree/$program" ||
        fail "[$row]: the program names a build path: $(grep -aoF "$work" "$tree/$program" | head -n 1)"
    done
  done

  # Installing honours the prefix and DESTDIR and puts there the tool, its
  # manual page and the README; with TOVARO_QUIL_INSTALL off, nothing.
  DESTDIR=$work/stage cmake --install "$work/one-Release" --prefix /opt/tq >/dev/null
  expect_eq "installed files" "bin/tovaro-quil-version
share/doc/tovaro-quil/README.md
share/man/man1/tovaro-quil-version.1" "$(cd "$work/stage/opt/tq" && find . -type f -printf '%P\n' | sort)"
  configure "$repo" "$work/one-Release" -D TOVARO_QUIL_INSTALL=OFF
  DESTDIR=$work/stage-off cmake --install "$work/one-Release" --prefix /opt/tq >/dev/null
  expect_eq "files installed with TOVARO_QUIL_INSTALL off" "" "$(find "$work/stage-off" -type f 2>/dev/null)"
  ;;
*) fail "no test case $1" ;;
esac
