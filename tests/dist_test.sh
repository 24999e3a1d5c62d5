# The release tarball that the dist target makes, with each Git of the test
# matrix: TOVARO_QUIL_TEST_GITS, a colon-separated list of git executables (the
# system git alone when unset or empty).
#   dist_test.sh <case>
source "$(dirname "$0")/test_lib.sh"
source "$(dirname "$0")/build_lib.sh"

IFS=: read -ra listed <<<"${TOVARO_QUIL_TEST_GITS:-}"
gits=()
for git in "${listed[@]}"; do
  [[ -z $git ]] || gits+=("$git")
done
((${#gits[@]})) || gits=("$(command -v git)")

repo=$work/repo
new_repo "$repo"
# Two versions other than the project's.
other=1000.0.0 older=0.0.1
name=tovaro-quil-$version
tarball=$name.tar.gz

# dist <i>: runs the dist target in the build tree of the i-th Git, that Git
# first on PATH, into $work/dist.log.
dist() {
  PATH="$work/git-bin-$1:$PATH" cmake --build "$work/build-$1" --target dist >"$work/dist.log" 2>&1
}
for i in "${!gits[@]}"; do
  git_bin "${gits[i]}" "$work/git-bin-$i"
  configure "$repo" "$work/build-$i" -D "GIT_EXECUTABLE=${gits[i]}"
done

case $1 in
same-bytes)
  for i in "${!gits[@]}"; do
    build=$work/build-$i
    dist "$i" || fail "dist with ${gits[i]}: $(cat "$work/dist.log")"
    (cd "$build" && sha256sum --strict -c "$tarball.sha256" >/dev/null) ||
      fail "$tarball.sha256 made with ${gits[i]} does not verify"
    expect_eq "$tarball.sha256" "$(cd "$build" && sha256sum "$tarball")" "$(cat "$build/$tarball.sha256")"
    echo "$("${gits[i]}" --version): $(cat "$build/$tarball.sha256")"
  done
  first=$work/build-0/$tarball
  # Each other Git makes the first one's bytes.
  for ((i = 1; i < ${#gits[@]}; ++i)); do
    cmp "$first" "$work/build-$i/$tarball" || fail "the tarballs made with ${gits[0]} and ${gits[i]} differ"
  done

  # The header: deflate, no name, no time, best compression, Unix.
  expect_eq "gzip header" "1f8b0800000000000203" "$(od -An -tx1 -N10 "$first" | tr -d ' \n')"
  # Inside, the tar that `git archive` writes, with the prefix and the archive
  # stamp filled in.
  git -C "$repo" archive --format=tar "--prefix=$name/" HEAD >"$work/expected.tar"
  gzip -dc "$first" | cmp - "$work/expected.tar" || fail "the tarball does not hold HEAD's tar"
  expect_eq "archive revision" "$(git -C "$repo" log -1 --format=$'%H\n%ct')" \
    "$(tar -xzOf "$first" "$name/build_info/archive-revision")"

  # A making independent of the first, with the last Git given: another
  # clone (fetched, not linked), configured and built by a builder whose
  # settings change nothing. Git is set to convert line ends and to use the
  # umask; the umask keeps everything private; gzip has options in its
  # environment; the locale and time zone are others. (The tree's own
  # attributes keep LF line ends in the checkout all the same.)
  last=$((${#gits[@]} - 1))
  clone=$work/clone
  (umask 077 && git clone -q --no-local -c core.autocrlf=true -c tar.umask=user "$repo" "$clone") ||
    fail "cannot clone $repo"
  (umask 077 && export GZIP=--rsyncable LC_ALL=de_DE.UTF-8 TZ=Pacific/Kiritimati &&
    configure "$clone" "$work/clone-build" -D "GIT_EXECUTABLE=${gits[last]}" &&
    PATH="$work/git-bin-$last:$PATH" cmake --build "$work/clone-build" --target dist) >"$work/dist.log" 2>&1 ||
    fail "dist in the clone: $(cat "$work/configure.log" "$work/dist.log")"
  ! grep -q "CMake Warning" "$work/dist.log" || fail "dist in the clone warns: $(cat "$work/dist.log")"
  cmp "$first" "$work/clone-build/$tarball" ||
    fail "the tarballs of the first making and of a clone by another builder differ"
  # The user's settings for the making in this tree change nothing either: line
  # ends and a filter turned on in an attributes file of the user's, and Git
  # set to write CR LF.
  cp "$first" "$work/first.tar.gz"
  git config --global core.eol crlf
  printf '%s\n' '* text=auto eol=crlf filter=shout' >"$work/attributes"
  git config --global core.attributesFile "$work/attributes"
  git config --global filter.shout.smudge "tr a-z A-Z"
  dist 0 || fail "dist with the user's attributes: $(cat "$work/dist.log")"
  cmp "$work/first.tar.gz" "$first" || fail "the user's attributes and core.eol change the tarball"
  # The repository's own attributes file outranks the tree's and cannot be
  # switched off: dist stops rather than make other bytes.
  mkdir -p "$repo/.git/info"
  printf '%s\n' '# a comment' '*.md filter=shout' >"$repo/.git/info/attributes"
  ! dist 0 || fail "dist made a tarball under the repository's info/attributes"
  expect_in "$work/dist.log" "info/attributes sets attributes that change what \`git archive\` writes"
  [[ ! -e $first ]] || fail "a failed dist left $tarball behind"
  ;;
tags)
  # A commit before HEAD, for a tag on another commit.
  commit "$repo" "2015-03-07T00:00:00+00:00"
  # <tags on HEAD; name:a is annotated>|<tag on the commit before>|<what dist
  # does: "passes", or "stops: <message>">
  table=(
    "||passes"
    "v$version||passes"
    "v$version:a||passes"
    "v$other||stops: HEAD is tagged v$other, but project() gives version $version"
    "v$other:a||stops: HEAD is tagged v$other, but project() gives version $version"
    "v$older v$other:a||stops: HEAD is tagged v$older, v$other, but project() gives version $version"
    "v$other:a v$version||passes"
    "v$other-rc1 latest:a||passes"
    "|v$other|passes"
  )
  for i in "${!gits[@]}"; do
    for row in "${table[@]}"; do
      IFS='|' read -r on_head before want <<<"$row"
      git -C "$repo" tag -l | xargs -r git -C "$repo" tag -d >/dev/null
      [[ -z $before ]] || git -C "$repo" tag "$before" HEAD~1
      for tag in $on_head; do
        if [[ $tag == *:a ]]; then
          git -C "$repo" tag -a -m "tag ${tag%:a}" "${tag%:a}"
        else
          git -C "$repo" tag "$tag"
        fi
      done
      if [[ $want == passes ]]; then
        dist "$i" || fail "dist with ${gits[i]} and [$row]: $(cat "$work/dist.log")"
        [[ -f $work/build-$i/$tarball ]] || fail "no tarball with [$row]"
      else
        ! dist "$i" || fail "dist with ${gits[i]} passed with [$row]"
        expect_in "$work/dist.log" "${want#stops: }"
        [[ ! -e $work/build-$i/$tarball && ! -e $work/build-$i/$tarball.sha256 ]] ||
          fail "a tarball was left with [$row]"
      fi
    done
  done
  ;;
changes)
  for i in "${!gits[@]}"; do
    build=$work/build-$i
    dist "$i" || fail "dist with ${gits[i]}: $(cat "$work/dist.log")"
    cp "$build/$tarball" "$work/clean.tar.gz"

    # A changed file, a new file that Git is configured not to show, and one
    # touched but unchanged, which Git would note in the index if it were
    # allowed to write it.
    git config --global status.showUntrackedFiles no
    echo "// changed" >>"$repo/version_report/main.cpp"
    echo new >"$repo/new-file.txt"
    touch -d "2001-01-01" "$repo/build_info/build_info.h"
    cp "$repo/.git/index" "$work/index"
    dist "$i" || fail "dist with ${gits[i]} and changes: $(cat "$work/dist.log")"
    expect_in "$work/dist.log" "CMake Warning"
    expect_in "$work/dist.log" "without these changes in the tree: M version_report/main.cpp ?? new-file.txt"
    cmp "$work/clean.tar.gz" "$build/$tarball" || fail "the tarball with changes in the tree is not HEAD's"
    cmp "$work/index" "$repo/.git/index" || fail "dist with ${gits[i]} wrote the index"

    git -C "$repo" checkout -q -- version_report/main.cpp
    rm "$repo/new-file.txt"
  done
  ;;
gzip)
  # Only GNU gzip gives the same bytes everywhere: dist refuses any other gzip
  # that comes first on PATH, and a missing one, saying what it found, and
  # leaves no tarball, not even one made before.
  cmake=$(command -v cmake)
  dist 0 || fail "dist: $(cat "$work/dist.log")"
  mkdir "$work/no-gzip" "$work/other-gzip"
  other_gzip=$work/other-gzip/gzip
  # <what the gzip first on PATH does, as shell commands; none: no gzip>|<message>
  table=(
    "none|gzip was not found"
    "echo 'FreeBSD gzip 20190107'|\`$other_gzip\` is no GNU gzip: its --version says \"FreeBSD gzip 20190107\""
    "echo 'Apple gzip 403.100.6'|\`$other_gzip\` is no GNU gzip: its --version says \"Apple gzip 403.100.6\""
    "echo \"gzip: unrecognized option '--version'\" >&2; exit 1|\`$other_gzip\` is no GNU gzip: its --version says \"\""
  )
  for row in "${table[@]}"; do
    IFS='|' read -r fake want <<<"$row"
    path=$work/no-gzip
    if [[ $fake != none ]]; then
      printf '#!/bin/sh\n%s\n' "$fake" >"$other_gzip"
      chmod +x "$other_gzip"
      path=$work/other-gzip
    fi
    ! PATH=$path "$cmake" --build "$work/build-0" --target dist >"$work/dist.log" 2>&1 ||
      fail "dist passed with [$fake]"
    expect_in "$work/dist.log" "Cannot make $tarball: $want"
    [[ ! -e $work/build-0/$tarball && ! -e $work/build-0/$tarball.sha256 && ! -e $work/build-0/$name.tar ]] ||
      fail "a tarball was left with [$fake]"
  done
  ;;
package-source)
  # CPack's package_source target would pack the source folder with the build
  # trees inside it: it refuses, naming dist, and writes nothing.
  configure "$repo" "$repo/build"
  ! cmake --build "$repo/build" --target package_source >"$work/package.log" 2>&1 ||
    fail "package_source passed: $(cat "$work/package.log")"
  expect_in "$work/package.log" \
    "package_source makes no release tarball; the dist target does: cmake --build \"$repo/build\" --target dist"
  expect_eq "what package_source wrote" "" "$(find "$repo/build" -name "$name-Source*" -o -name _CPack_Packages)"
  ;;
vendored)
  # A copy of the project committed into a bigger repository, built on its
  # own: that repository's commit holds all of it, not the project's history,
  # so dist refuses, says why and writes no tarball.
  mono=$work/mono
  git init -q "$mono"
  copy_project "$mono/third_party/tq"
  commit "$mono" "2020-06-06T06:06:06+00:00"
  for i in "${!gits[@]}"; do
    build=$work/vendored-$i
    configure "$mono/third_party/tq" "$build" -D "GIT_EXECUTABLE=${gits[i]}"
    ! PATH="$work/git-bin-$i:$PATH" cmake --build "$build" --target dist >"$work/dist.log" 2>&1 ||
      fail "dist of a vendored copy with ${gits[i]} passed: $(cat "$work/dist.log")"
    expect_in "$work/dist.log" "is part of the Git repository at $(cd "$mono" && pwd -P), whose commits hold that whole repository"
    # It is a checkout with Git and gzip: the hint is where to make it instead.
    expect_in "$work/dist.log" "Make the release tarball in a checkout of the project's own repository."
    ! says "$work/dist.log" -F "is made from a Git checkout with Git" ||
      fail "dist of a vendored copy gives the hint for a missing checkout: $(cat "$work/dist.log")"
    expect_eq "what dist wrote with ${gits[i]}" "" "$(find "$build" -name "$name.tar*")"
  done
  ;;
*) fail "no test case $1" ;;
esac
