# The start of the next version after a release, tools/bump-version.sh, run on
# copies of this tree: project(), CHANGELOG.md and the README's examples then
# name the next version, and no document names the released one but its
# section of CHANGELOG.md; a plain build's manual page is dated by the
# release's heading, then says the next version is not released yet. A bump
# that is refused changes nothing.
#   bump_test.sh
source "$(dirname "$0")/test_lib.sh"
source "$(dirname "$0")/build_lib.sh"

# This tree: the top section of CHANGELOG.md is the version that project()
# prepares, not released yet or dated by its release.
top=$(grep -m 1 '^## ' "$source_dir/CHANGELOG.md")
[[ $top =~ ^##\ ${version//./\\.}\ \((not\ released\ yet|[0-9]{4}-[0-9]{2}-[0-9]{2})\)$ ]] ||
  fail "the top section of CHANGELOG.md is [$top], not project()'s version $version"

released=2026-12-18
next=${version%.*}.$((${version##*.} + 1))
major=$((${version%%.*} + 1)).0.0

# tree <dir> <heading>: a copy of this tree with the maintainer's files, the
# top section of its CHANGELOG.md headed so.
tree() {
  copy_project "$1"
  cp -R "$source_dir/tools" "$source_dir/RELEASING.md" "$1/"
  sed -i "0,/^## .*/s//$2/" "$1/CHANGELOG.md"
}
# the_files <dir>: the files that a bump changes, with their checksums.
the_files() {
  (cd "$1" && sha256sum CMakeLists.txt CHANGELOG.md README.md && find . -name '*.new')
}
# man_heading <build>: the heading line of the manual page of a build.
man_heading() {
  sed -n '/^\.TH /p' "$1/version_report/tovaro-quil-version.1"
}

# <arguments>|<top heading of CHANGELOG.md>|<what the bump does: "starts
# <version>", or "refuses: <message>">
table=(
  "|## $version ($released)|starts $next"
  "$major|## $version ($released)|starts $major"
  "|## $version (not released yet)|refuses: $version is not released yet"
  "|## 1000.0.0 ($released)|refuses: top section is [## 1000.0.0 ($released)], not project()'s $version"
  "$version|## $version ($released)|refuses: $version does not come after $version"
  "${version%.*}|## $version ($released)|refuses: ${version%.*} is no version"
  "0$next|## $version ($released)|refuses: 0$next is no version"
)
for i in "${!table[@]}"; do
  IFS='|' read -r arguments heading want <<<"${table[i]}"
  dir=$work/tree-$i
  tree "$dir" "$heading"
  cp "$dir/CHANGELOG.md" "$work/changelog"
  cp "$dir/README.md" "$work/readme"
  before=$(the_files "$dir")
  read -ra args <<<"$arguments"
  status=0
  (cd "$work" && bash "$dir/tools/bump-version.sh" "${args[@]}") >"$work/bump.log" 2>&1 || status=$?
  if [[ $want == refuses:* ]]; then
    ((status != 0)) || fail "the bump with [${table[i]}] passed: $(cat "$work/bump.log")"
    expect_in "$work/bump.log" "${want#refuses: }"
    expect_eq "the files after a refused bump with [${table[i]}]" "$before" "$(the_files "$dir")"
    continue
  fi
  ((status == 0)) || fail "the bump with [${table[i]}] failed: $(cat "$work/bump.log")"
  new=${want#starts }
  expect_eq "project()'s version after the bump" "$new" "$(bash "$dir/tools/project-version.sh")"
  # The new section is two lines above the released one, the rest as it was.
  above=$(($(grep -n -m 1 '^## ' "$work/changelog" | cut -d: -f1) - 1))
  expect_eq "the change of CHANGELOG.md" "${above}a$((above + 1)),$((above + 2))
> ## $new (not released yet)
> " "$(diff "$work/changelog" "$dir/CHANGELOG.md" || true)"
  # Each of the README's versions is the new one, and nothing else changed.
  sed "s/${new//./\\.}/$version/g" "$dir/README.md" | cmp -s - "$work/readme" ||
    fail "the README changed otherwise than in its versions: $(diff "$work/readme" "$dir/README.md")"
  # The documents name the released version in its section of CHANGELOG.md
  # alone: the pages of doc/ write it <version>.
  expect_eq "documents that name $version after the bump" "" \
    "$(cd "$dir" && grep -lF -- "$version" README.md RELEASING.md doc/*.md version_report/*.1.in || true)"
  expect_eq "sections of CHANGELOG.md that name $version" "## $version ($released)" \
    "$(awk -v v="$version" '/^## / { section = $0 } index($0, v) { print section }' "$dir/CHANGELOG.md" |
      uniq)"
  # A bump right after it is refused: the new version is not released yet.
  before=$(the_files "$dir")
  ! bash "$dir/tools/bump-version.sh" >"$work/bump.log" 2>&1 || fail "a second bump passed"
  expect_in "$work/bump.log" "$new is not released yet"
  expect_eq "the files after a second bump" "$before" "$(the_files "$dir")"
done

# A build of the release dates its manual page so; after the bump a plain
# build makes the program and the page of the next version, not released yet.
dir=$work/build-tree
tree "$dir" "## $version ($released)"
configure "$dir" "$work/build" -D TOVARO_QUIL_REVISION_ID=0123456789abcdef0123456789abcdef01234567 \
  -D TOVARO_QUIL_REVISION_TIME=1425564725
build "$work/build"
expect_eq "the manual page's heading" \
  ".TH TOVARO-QUIL-VERSION 1 \"$released\" \"tovaro-quil $version\" \"User Commands\"" "$(man_heading "$work/build")"
bash "$dir/tools/bump-version.sh" >"$work/bump.log" 2>&1 || fail "the bump failed: $(cat "$work/bump.log")"
build "$work/build"
expect_eq "the manual page's heading after the bump" \
  ".TH TOVARO-QUIL-VERSION 1 \"not released yet\" \"tovaro-quil $next\" \"User Commands\"" \
  "$(man_heading "$work/build")"
version=$next expect_tool "$work/build" 0123456789abcdef "$(utc_date 1425564725)"
