# The manual page: man(1) formats it without a warning, and it names the
# project's version and the date of its release.
#   man_page_test.sh <page>
source "$(dirname "$0")/test_lib.sh"
page=$1

need man-db:man
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$work/page" 2>"$work/warnings" ||
  fail "man failed: $(cat "$work/warnings")"
expect_eq "warnings of man --warnings" "" "$(cat "$work/warnings")"
for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLE; do
  grep -qx "$section" "$work/page" || fail "the page has no section $section"
done
# The footer names the package, its version and the date of its release, or
# that it has none yet.
footer=$(tail -n 1 "$work/page")
pattern="^tovaro-quil ${version//./\\.} +([0-9]{4}-[0-9]{2}-[0-9]{2}|not released yet)"
pattern+=" +TOVARO-QUIL-VERSION\\(1\\)\$"
[[ $footer =~ $pattern ]] || fail "the footer does not name version $version and a date: $footer"
