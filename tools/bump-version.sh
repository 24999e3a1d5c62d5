#!/usr/bin/env bash
# Starts the next version after a release: sets it in project() in the
# top-level CMakeLists.txt, opens its section `## <version> (not released yet)`
# on top of CHANGELOG.md, above the release's, and puts it in the README's
# examples, which show what this tree builds. It refuses while the top section
# of CHANGELOG.md is not project()'s version dated by its release, and changes
# nothing then. The changes are left for you to commit.
#   bump-version.sh [<next version>]   (default: the release's patch number + 1)
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  printf 'bump-version: %s\n' "$*" >&2
  exit 1
}

form='^(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)$'
# Two such lines give two versions, which are not one of that form.
old=$(bash tools/project-version.sh)
[[ $old =~ $form ]] ||
  fail "CMakeLists.txt has no line 'VERSION <major>.<minor>.<patch>' in project()"
pattern=${old//./\\.}

top=$(grep -m 1 '^## ' CHANGELOG.md || true)
[[ $top != "## $old (not released yet)" ]] ||
  fail "$old is not released yet: CHANGELOG.md's top section has no date (RELEASING.md)"
[[ $top =~ ^##\ $pattern\ \([0-9]{4}-[0-9]{2}-[0-9]{2}\)$ ]] ||
  fail "CHANGELOG.md's top section is [$top], not project()'s $old dated by its release"

new=${1:-${old%.*}.$((${old##*.} + 1))}
[[ $new =~ $form ]] || fail "$new is no version <major>.<minor>.<patch>"
[[ $new != "$old" && $(printf '%s\n' "$old" "$new" | sort -V | tail -n 1) == "$new" ]] ||
  fail "$new does not come after $old"

# Each file is written beside itself and put in place once all three are.
sed "s/^\( *VERSION \)$pattern\$/\1$new/" CMakeLists.txt >CMakeLists.txt.new
awk -v heading="## $new (not released yet)" '/^## / && !done { print heading; print ""; done = 1 } 1' \
  CHANGELOG.md >CHANGELOG.md.new
sed "s/\b$pattern\b/$new/g" README.md >README.md.new
for file in CMakeLists.txt CHANGELOG.md README.md; do
  mv "$file.new" "$file"
done
echo "project() and CHANGELOG.md now prepare $new"
