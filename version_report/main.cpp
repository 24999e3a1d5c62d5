// Prints which build of the package this is and ends.
#include "build_info.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int main() {
  std::printf("tovaro-quil version : %s\n", VersionText());
  std::printf("tovaro-quil Git SHA1: %s\n", RevisionId());
  std::printf("tovaro-quil Git date: %s\n", RevisionDate());

  // Standard output is fully buffered when it is a file or a pipe, so the
  // lines usually reach it only here. A lost line must not look like success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    const int error = errno;
    std::fprintf(stderr, "tovaro-quil-version: write error: %s\n", std::strerror(error));
    return 1;
  }
  return 0;
}
