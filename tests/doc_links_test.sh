# The links of the documentation lead where they say. In the source tree each
# relative link of each Markdown page leads to a file or folder that exists,
# and each #anchor to a heading of the page it names, as hosting sites make
# anchors of headings. With a build tree, also in its install, where the
# README has the pages of doc/ beside it: every link of those pages leads
# where it does in the source tree, but for the README's links to the rest of
# the source tree, which is not installed.
#   doc_links_test.sh [<build dir>]
source "$(dirname "$0")/test_lib.sh"
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-}

# links <page>: the targets of the links [text](target) of a Markdown page
# outside code blocks and code spans, a line each, but those to other sites.
links() {
  awk '
    # <text> without its code spans: a run of backticks up to the next run
    # of as many.
    function without_code(s,    out, i, n, rest, j) {
      out = ""
      while ((i = index(s, "`")) > 0) {
        out = out substr(s, 1, i - 1)
        s = substr(s, i)
        match(s, /^`+/)
        n = RLENGTH
        rest = substr(s, n + 1)
        while ((j = index(rest, "`")) > 0) {
          match(substr(rest, j), /^`+/)
          if (RLENGTH == n)
            break
          rest = substr(rest, j + RLENGTH)
        }
        if (j > 0) {
          s = substr(rest, j + n)
        } else {
          out = out substr(s, 1, n)
          s = substr(s, n + 1)
        }
      }
      return out s
    }
    /^ *```/ { fenced = !fenced; next }
    !fenced { text = text $0 "\n" }
    END {
      text = without_code(text)
      while (match(text, /\]\([^) ]*\)/)) {
        print substr(text, RSTART + 2, RLENGTH - 3)
        text = substr(text, RSTART + RLENGTH)
      }
    }' "$1" | grep -vE '^[a-z]+:' || true
}

# anchors <page>: the anchors of the headings of a Markdown page, a line
# each: the heading in lower case, its spaces made hyphens, without what is
# neither a letter, a digit, a hyphen nor an underscore; a second heading of
# the same text gets "-1", a third "-2".
anchors() {
  awk '
    /^ *```/ { fenced = !fenced; next }
    !fenced && /^#+ / {
      heading = $0
      sub(/^#+ +/, "", heading)
      heading = tolower(heading)
      gsub(/[^a-z0-9 _-]/, "", heading)
      gsub(/ /, "-", heading)
      if (seen[heading]++)
        heading = heading "-" (seen[heading] - 1)
      print heading
    }' "$1"
}

# broken <page>...: the links of the pages that lead nowhere, as
# "<page>: <target>" a line each. A page is named from the current folder.
broken() {
  local page link path target
  for page; do
    while IFS= read -r link; do
      path=${link%%#*}
      target=$(dirname "$page")/$path
      [[ -n $path ]] || target=$page
      if [[ ! -e $target ]] ||
        { [[ $link == *#* ]] && ! grep -qxF -- "${link#*#}" <<<"$(anchors "$target")"; }; then
        echo "$page: $link"
      fi
    done < <(links "$page")
  done
}

# This test's own reading of Markdown, on a page of each kind of link that
# the documentation has, and of what it leaves out.
mkdir "$work/sample"
cat >"$work/sample/page.md" <<'EOF'
# A page
## Its `first_part`: here
See [the part](#its-first_part-here), [another page](other.md#a-page-1),
[a folder](.), [a line
break](#a-page) and [a site](https://example.com/).
Not links: `[code](nowhere.md)`, `` a ` tick [x](nowhere.md) ``.
```
[in a code block](nowhere.md)
# not a heading
```
[Wrong](#not-a-heading) and [missing](gone.md#a-page).
EOF
printf '%s\n' '# A page' '# A page' >"$work/sample/other.md"
expect_eq "the links of the sample page" "#its-first_part-here
other.md#a-page-1
.
#a-page
#not-a-heading
gone.md#a-page" "$(links "$work/sample/page.md")"
expect_eq "what leads nowhere from the sample page" "./page.md: #not-a-heading
./page.md: gone.md#a-page" "$(cd "$work/sample" && broken ./page.md)"

# Every page of the source tree: those at its top and one folder down.
cd "$source_dir"
shopt -s nullglob
pages=(*.md */*.md)
[[ " ${pages[*]} " == *" README.md "* && " ${pages[*]} " == *" doc/"* ]] ||
  fail "no README.md and doc/ among the pages found: ${pages[*]}"
expect_eq "links of the source tree that lead nowhere" "" "$(broken "${pages[@]}")"

[[ -n $build_dir ]] || exit 0
DESTDIR=$work/stage cmake --install "$build_dir" --prefix /usr >"$work/install.log" 2>&1 ||
  fail "the install failed: $(cat "$work/install.log")"
readme=$(find "$work/stage" -name README.md)
[[ -f $readme && -d ${readme%/*}/doc ]] || fail "the install has no README.md with doc/ beside it"
cd "${readme%/*}"
# The README's links to files that are not installed lead to the source tree.
left=$(broken README.md doc/*.md |
  while IFS= read -r line; do
    target=${line#README.md: }
    [[ $line == "README.md: "* && $target != doc/* && $target != "#"* ]] || echo "$line"
  done)
expect_eq "links of the installed README and doc/ that lead nowhere" "" "$left"
