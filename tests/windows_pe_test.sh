# The Windows program as Windows sees it, read with the mingw binutils: a
# 32-bit console program for Windows 6.0 that needs only system DLLs, with its
# manifest and version resource.
#   windows_pe_test.sh <exe> <objdump> <objcopy>
source "$(dirname "$0")/test_lib.sh"
exe=$1 objdump=$2 objcopy=$3

"$objdump" -p "$exe" >"$work/headers"
# expect_header <line of objdump -p, as a regular expression>
expect_header() {
  grep -qE "$1" "$work/headers" || fail "no [$1] in the headers of $exe"
}
expect_header 'file format pei-i386'
expect_header '^Magic[[:space:]]+010b[[:space:]]+\(PE32\)'
expect_header '^Subsystem[[:space:]]+00000003[[:space:]]+\(Windows CUI\)'
expect_header '^MajorSubsystemVersion[[:space:]]+6$'
expect_header '^MinorSubsystemVersion[[:space:]]+0$'
expect_header '^MajorOSystemVersion[[:space:]]+6$'
expect_header '^Time/Date[[:space:]]+(Thu Jan  1 00:00:00 1970|0)$'
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' "$work/headers" | tr '[:upper:]' '[:lower:]' | sort | tr '\n' ' ')
expect_eq "imported DLLs" "kernel32.dll msvcrt.dll " "$dlls"

# The resource directory holds a version (type 16) and a manifest (type 24).
for type in 0x000010 0x000018; do
  grep -qE "^0[0-9a-f]{2}   Entry: ID: $type," "$work/headers" || fail "no resource of type $type"
done
"$objcopy" -O binary --only-section=.rsrc "$exe" "$work/rsrc"
manifest=$(tr -d '\0' <"$work/rsrc")
for text in 'level="asInvoker"' 'uiAccess="false"' '{e2011457-1546-43c5-a5fe-008deee3d3f0}'; do
  [[ $manifest == *"$text"* ]] || fail "the manifest lacks $text"
done
# The version strings are UTF-16: with the NULs dropped, name and value follow
# each other.
for pair in FileVersion$version ProductVersion$version ProductNametovaro-quil \
  OriginalFilenametovaro-quil-version.exe; do
  [[ $manifest == *"$pair"* ]] || fail "the version resource lacks $pair"
done
