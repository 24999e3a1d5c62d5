# The C++ sources are formatted as .clang-format says.
source "$(dirname "$0")/test_lib.sh"
cd "$(dirname "$0")/.."

need clang-format:clang-format
find build_info version_report tests bench -name '*.cpp' -o -name '*.c' -o -name '*.h' |
  xargs clang-format --dry-run --Werror
clang-format --dry-run --Werror --assume-filename=stamped_values.cpp <build_info/stamped_values.cpp.in
