# The manual page: man(1) formats it without a warning, and it names the
# project's version.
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
# The footer names the package and its version.
tail -n 1 "$work/page" | grep -qE "^tovaro-quil $version +" ||
  fail "the page does not name version $version: $(tail -n 1 "$work/page")"
