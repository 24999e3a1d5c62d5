# The Windows program as Windows sees it, read with the mingw binutils: a
# 32-bit console program for Windows 6.0 that needs only system DLLs, with its
# manifest and version resource, whose product version names a commit (the
# one given, if any).
#   windows_pe_test.sh <exe> <objdump> <objcopy> [commit id]
source "$(dirname "$0")/test_lib.sh"
exe=$1 objdump=$2 objcopy=$3 commit=${4:-}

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
# Read as UTF-16, every name and value of the version resource is a line of
# its own, ended and padded with NULs; its value is the next line with text.
iconv -c -f UTF-16LE -t UTF-8 <"$work/rsrc" >"$work/utf-8" || fail "$exe: .rsrc is no UTF-16"
tr '\0' '\n' <"$work/utf-8" >"$work/strings"
# version_string <name>: the value of that string.
version_string() {
  awk -v name="$1" 'found && length($0) { print; exit } $0 ~ name "$" { found = 1 }' "$work/strings"
}
expect_eq "FileVersion" "$version" "$(version_string FileVersion)"
expect_eq "ProductName" tovaro-quil "$(version_string ProductName)"
expect_eq "OriginalFilename" tovaro-quil-version.exe "$(version_string OriginalFilename)"
product=$(version_string ProductVersion)
if [[ -n $commit ]]; then
  expect_eq "ProductVersion" "$version+${commit:0:8}" "$product"
else
  [[ $product == "$version+"* && ${product#"$version+"} =~ ^[0-9a-f]{8}$ ]] ||
    fail "ProductVersion [$product] is not $version+<commit id>"
fi

# The numbers, after the signature 0xFEEF04BD and the structure's version:
# FILEVERSION and PRODUCTVERSION, each as major << 16 | minor, then patch << 16
# | build, in 32-bit words of little-endian order.
offset=$(LC_ALL=C grep -obUaP '\xbd\x04\xef\xfe' "$work/rsrc") || fail "no VS_FIXEDFILEINFO in $exe"
read -r -a words < <(od -An -tu2 -j $((${offset%%:*} + 8)) -N 16 "$work/rsrc")
expect_eq "FILEVERSION" "$version.0" "${words[1]}.${words[0]}.${words[3]}.${words[2]}"
expect_eq "PRODUCTVERSION" "$version.0" "${words[5]}.${words[4]}.${words[7]}.${words[6]}"
