# The release archive that CPack makes of a build: its name, the files in it,
# a stripped program that prints the build's commit, the commit's time on every
# entry and in a Windows program's header, and the same bytes when made again
# later in another time zone.
#   package_test.sh [--target] [--commit <id>] <build dir> <TGZ|ZIP> <objdump> [emulator...]
# With --target the build's package target, which builds first, makes the
# archive, rather than cpack; with --commit the program in it is of that
# commit.
source "$(dirname "$0")/test_lib.sh"
source_dir=$(cd "$(dirname "$0")/.." && pwd)

pack_with=cpack commit=
while [[ $1 == --* ]]; do
  case $1 in
  --target) pack_with=target; shift ;;
  --commit) commit=$2; shift 2 ;;
  *) fail "no option $1" ;;
  esac
done
build_dir=$1 generator=$2 objdump=$3
shift 3
emulator=("$@")

# <generator>|<archive>|<folder of the README and doc/ in it>|<the other files
# in it>, below its top folder
table=(
  "TGZ|tovaro-quil-$version-Linux.tar.gz|share/doc/tovaro-quil/|bin/tovaro-quil-version share/man/man1/tovaro-quil-version.1"
  "ZIP|tovaro-quil-$version-win32.zip||bin/tovaro-quil-version.exe"
)
for row in "${table[@]}"; do
  IFS='|' read -r row_generator archive docs files <<<"$row"
  [[ $row_generator == "$generator" ]] && break
done
[[ $row_generator == "$generator" ]] || fail "no expectations for generator $generator"
top=${archive%.tar.gz}
top=${top%.zip}
# The README and the pages of doc/, which its links lead to.
files+=" ${docs}README.md"
for page in $(cd "$source_dir" && find doc -type f); do
  files+=" $docs$page"
done

# pack <dir>: packs the build into <dir>.
pack() {
  if [[ $pack_with == target ]]; then
    cmake --build "$build_dir" --target package >"$work/cpack.log" 2>&1 ||
      fail "the package target: $(cat "$work/cpack.log")"
    mkdir "$1"
    mv "$build_dir/$archive" "$1/" || fail "the package target made no $archive"
  else
    cpack --config "$build_dir/CPackConfig.cmake" -G "$generator" -B "$1" >"$work/cpack.log" 2>&1 ||
      fail "cpack: $(cat "$work/cpack.log")"
  fi
  [[ -f $1/$archive ]] || fail "cpack made no $archive: $(ls "$1")"
}
pack "$work/one"
sleep 1
TZ=Pacific/Kiritimati pack "$work/two"
cmp "$work/one/$archive" "$work/two/$archive" || fail "two runs of cpack give different archives"

mkdir "$work/x"
(cd "$work/x" && cmake -E tar xf "$work/one/$archive")
expect_eq "files in $archive" "$(tr ' ' '\n' <<<"$files" | sort)" \
  "$(cd "$work/x/$top" && find . -type f -printf '%P\n' | sort)"
cmp "$source_dir/README.md" "$work/x/$top/${docs}README.md" ||
  fail "the README in the archive is not the project's"
diff -r "$source_dir/doc" "$work/x/$top/${docs}doc" >"$work/doc.diff" ||
  fail "the pages of doc/ in the archive are not the project's: $(cat "$work/doc.diff")"

program=$work/x/$top/$(tr ' ' '\n' <<<"$files" | grep bin/)
# Stripped: no symbol below the symbol table's heading, where GNU objdump
# says "no symbols" and llvm-objdump says nothing.
"$objdump" -t "$program" >"$work/symbols" || fail "$objdump -t failed: $(cat "$work/symbols")"
grep -qx 'SYMBOL TABLE:' "$work/symbols" || fail "$objdump -t shows no symbol table: $(cat "$work/symbols")"
! grep -qE '^[0-9a-f]{8,} ' "$work/symbols" ||
  fail "the program in $archive is not stripped: $(grep -cE '^[0-9a-f]{8,} ' "$work/symbols") symbols"

# The program says which commit it is; every entry (the top folder is none)
# has that commit's time, or the builder's SOURCE_DATE_EPOCH when there is one
# (dpkg-buildpackage sets it from debian/changelog).
output=$("${emulator[@]}" "$program" | tr -d '\r')
date=$(sed -n 's/^tovaro-quil Git date: //p' <<<"$output")
[[ -n $date ]] || fail "the program in $archive prints no date"
[[ -z $commit ]] || expect_eq "commit of the program in $archive" "${commit:0:8}" \
  "$(sed -n 's/^tovaro-quil Git SHA1: //p' <<<"$output")"
[[ -z ${SOURCE_DATE_EPOCH:-} ]] || date=$(utc_date "$SOURCE_DATE_EPOCH")
while read -r mtime path; do
  expect_eq "time of $path" "$date" "$(utc_date "$mtime")"
done < <(find "$work/x/$top" -mindepth 1 -printf '%T@ %P\n' | sed 's/\.[0-9]* / /')
# The strip writes a time into a Windows program's header, which objdump
# prints in the local time zone.
if [[ $generator == ZIP ]]; then
  header=$(TZ=UTC "$objdump" -p "$program" | sed -n 's/^Time\/Date[[:space:]]*//p')
  expect_eq "time in the header of $program" "$date" "$(utc_date "$(date -u -d "$header" +%s)")"
fi
