# tests/run-all.sh, with tools of the build missing, names them and the
# install step and configures nothing, rather than leave CMake to say that it
# finds no build program or no compiler.
#   run_all_test.sh
source "$(dirname "$0")/test_lib.sh"
source "$(dirname "$0")/build_lib.sh"

copy=$work/copy
copy_project "$copy" tests tools

# path_without <program>...: a folder to stand for PATH that holds every
# program on PATH, the first of each name, and the suite's CMake, but not
# those.
path_without() {
  local bin=$work/bin dir program
  rm -rf "$bin"
  mkdir "$bin"
  IFS=: read -ra dirs <<<"$PATH"
  for dir in "${dirs[@]}"; do
    for program in "$dir"/*; do
      [[ ! -x $program || -e $bin/${program##*/} ]] || ln -s "$program" "$bin/"
    done
  done
  ln -sf "${TEST_CMAKE:-$(type -P cmake)}" "$bin/cmake"
  for program; do
    rm -f "$bin/$program"
  done
  echo "$bin"
}

# <programs missing>|<packages that run-all.sh names>
table=(
  "ninja|ninja-build"
  "cmake g++|cmake g++"
)
for row in "${table[@]}"; do
  IFS='|' read -r programs packages <<<"$row"
  # shellcheck disable=SC2086 # a word a program
  bin=$(path_without $programs)
  status=0
  (cd "$copy" && PATH=$bin bash tests/run-all.sh) >"$work/out" 2>"$work/err" || status=$?
  expect_eq "the exit status of run-all.sh without $programs" 1 "$status"
  expect_eq "what run-all.sh says without $programs" \
    "run-all.sh: missing: $packages. Install what the tests need, then run them:
  bash tests/install-deps.sh && bash tests/run-all.sh" "$(cat "$work/out" "$work/err")"
  [[ ! -e $copy/build ]] || fail "run-all.sh without $programs made: $(find "$copy/build" | head)"
done
