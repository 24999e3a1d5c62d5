# Builds outside a Git checkout, with real `git archive`, tarballs and CMake
# runs: release tarballs, packagers' values, reproducible bytes, and what is
# installed.
#   build_outside_git.sh <case>
source "$(dirname "$0")/test_lib.sh"
# These builds need a folder outside every Git repository, which the build
# tree is not when it lies in the project's checkout: the test works in one of
# /tmp instead, removed at its end all the same.
rmdir "$work"
work=$(mktemp -d -p /tmp)
[[ -z $(env -u GIT_CEILING_DIRECTORIES git -C "$work" rev-parse --show-toplevel 2>/dev/null) ]] ||
  skip machine "/tmp lies in a Git repository, and these builds need a folder outside every one"
source "$(dirname "$0")/build_lib.sh"

repo=$work/repo
new_repo "$repo"
id=$(head_id "$repo")

# unpack_dist <dir>: makes the release tarball of the fixture with the dist
# target and unpacks it into <dir>.
unpack_dist() {
  make_dist "$repo" "$work/dist-build"
  mkdir -p "$1"
  tar -xzf "$work/dist-build/tovaro-quil-$version.tar.gz" -C "$1"
  [[ -d $1/tovaro-quil-$version ]] || fail "the tarball does not unpack into tovaro-quil-$version/"
}

case $1 in
tarball)
  # The tarball unpacked on its own, unpacked inside another repository, and
  # made the first commit of a new packaging repository: the archive's
  # commit every time, not the other one's.
  # <folder it is unpacked into>|<repository made around the unpacked tree and
  # committed to; empty: none>
  table=(
    "$work/plain|"
    "$work/other|$work/other"
    "$work/packaging|$work/packaging/tovaro-quil-$version"
  )
  for row in "${table[@]}"; do
    IFS='|' read -r folder around <<<"$row"
    step "unpacked into $folder${around:+, committed in $around}"
    unpack_dist "$folder"
    if [[ -n $around ]]; then
      git init -q "$around"
      commit "$around" "2020-06-06T06:06:06+00:00"
    fi
    configure "$folder/tovaro-quil-$version" "$folder-build"
    expect_configured "$id" "$first_date" build_info/archive-revision
    build_and_expect "$folder-build" "$id" "$first_date"
    # A stamp again with the same values is followed by a build that does
    # nothing.
    touch "$folder/tovaro-quil-$version/build_info/archive-revision"
    build "$folder-build"
    expect_noop "$folder-build"
  done

  # An archive revision that is filled in with anything but a commit stops
  # the build; megabytes of garbage are neither read nor quoted whole.
  step "an archive revision filled in with anything but a commit"
  plain=$work/plain/tovaro-quil-$version
  printf '0123456789abcdef"; evil();\n1425564725\n' >"$plain/build_info/archive-revision"
  expect_stop "build_info/archive-revision gives the commit id" configure "$plain" "$work/bad-build"
  head -c 4000000 /dev/zero | tr '\0' 'x' >"$plain/build_info/archive-revision"
  expect_stop "gives the commit id 'xxxxxxxx" configure "$plain" "$work/bad-build"
  (($(wc -c <"$work/configure.log") < 4000)) || fail "the garbage went into the log"
  : >"$plain/build_info/archive-revision"
  expect_stop "build_info/archive-revision gives the commit id ''" configure "$plain" "$work/bad-build"

  # A copy with no Git data and no values stops at configure, naming the ways out.
  step "a copy with no Git data and no values"
  copy_project "$work/bare"
  expect_stop "Git checkout" configure "$work/bare" "$work/bare-build"
  for way in "git archive" TOVARO_QUIL_REVISION_ID TOVARO_QUIL_REVISION_TIME; do
    expect_in "$work/configure.log" "$way"
  done
  ;;
packager-values)
  copy_project "$work/tree"
  good=0123456789abcdef0123456789ABCDEF01234567
  sha256=${good}0123456789abcdef01234567
  # <commit id>|<commit time>|<what the build must do: a date, or "stops: <message>">
  table=(
    "$good|1425564725|Thu Mar 05 14:12:05 2015"
    "$sha256|1425564725|Thu Mar 05 14:12:05 2015"
    "ABCDEF01|0|Thu Jan 01 00:00:00 1970"
    "$good$good$good|1425564725|stops: a commit id is 8 to 64 hexadecimal digits"
    "0123456|1425564725|stops: a commit id is 8 to 64 hexadecimal digits"
    "0123456g|1425564725|stops: a commit id is 8 to 64 hexadecimal digits"
    "01234567\"|1425564725|stops: a commit id is 8 to 64 hexadecimal digits"
    "01234567;x|1425564725|stops: a commit id is 8 to 64 hexadecimal digits"
    "01234567|-1|stops: TOVARO_QUIL_REVISION_ID and TOVARO_QUIL_REVISION_TIME give the commit time '-1'"
    "01234567|12ab|stops: a commit time is Unix seconds"
    "01234567|253402300800|stops: a commit time is Unix seconds"
    "01234567||stops: give both or neither"
    "|1425564725|stops: give both or neither"
  )
  for row in "${table[@]}"; do
    IFS='|' read -r given_id given_time want <<<"$row"
    step "the values [$given_id] and [$given_time]"
    rm -rf "$work/values-build"
    values=(-D "TOVARO_QUIL_REVISION_ID=$given_id" -D "TOVARO_QUIL_REVISION_TIME=$given_time")
    if [[ $want == stops:* ]]; then
      expect_stop "${want#stops: }" configure "$work/tree" "$work/values-build" "${values[@]}"
    else
      configure "$work/tree" "$work/values-build" "${values[@]}"
      expect_configured "${given_id,,}" "$want" "TOVARO_QUIL_REVISION_ID and TOVARO_QUIL_REVISION_TIME"
      build_and_expect "$work/values-build" "${given_id,,}" "$want"
      touch "$work/tree/build_info/stamped_values.cpp.in"
      build "$work/values-build"
      expect_noop "$work/values-build"
    fi
  done

  # The packager's values win over Git.
  step "the packager's values in a repository"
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
  # A row that cannot run here is left out, and the case then skipped.
  left_out=
  for row in "${table[@]}"; do
    IFS='|' read -r type flags <<<"$row"
    step "$type${flags:+, flags from $flags}"
    if [[ $flags == dpkg-buildflags ]] && ! command -v dpkg-buildflags >/dev/null; then
      [[ ${CI:-} != true ]] || fail "dpkg-buildflags is missing (apt-get install dpkg-dev)"
      left_out=$row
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
        fail "[$row]: the program names a build path: $(grep -m 1 -aoF "$work" "$tree/$program")"
    done
  done

  [[ -z $left_out ]] || skip machine "no dpkg-buildflags here (apt-get install dpkg-dev): [$left_out] left out"
  ;;
install)
  # Installing honours the prefix and DESTDIR and puts there the tool, its
  # manual page, and the README with the pages of doc/ beside it; with
  # TOVARO_QUIL_INSTALL off, nothing.
  configure "$repo" "$work/build"
  build "$work/build"
  DESTDIR=$work/stage cmake --install "$work/build" --prefix /opt/tq >/dev/null
  want=$(printf '%s\n' bin/tovaro-quil-version share/doc/tovaro-quil/README.md share/man/man1/tovaro-quil-version.1 &&
    cd "$repo" && find doc -type f -printf 'share/doc/tovaro-quil/%p\n')
  expect_eq "installed files" "$(sort <<<"$want")" "$(cd "$work/stage/opt/tq" && find . -type f -printf '%P\n' | sort)"
  configure "$repo" "$work/build" -D TOVARO_QUIL_INSTALL=OFF
  DESTDIR=$work/stage-off cmake --install "$work/build" --prefix /opt/tq >/dev/null
  expect_eq "files installed with TOVARO_QUIL_INSTALL off" "" "$(find "$work/stage-off" -type f 2>/dev/null)"
  ;;
*) fail "no test case $1" ;;
esac
