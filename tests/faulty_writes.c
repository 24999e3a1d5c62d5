// Preloaded into a build, makes the writes into the files of one folder fail
// as on a full disk, or the reads and writes crawl as on a slow one:
//   FAULTY_DIR=<real path of the folder> FAULTY_WRITES=full|slow
//   LD_PRELOAD=<this, built with cc -shared -fPIC> <command>
// Only files directly in the folder are hit, whatever their names, so that
// the rest of the build (objects in subfolders, logs, /tmp) goes on as usual.
// A slow write takes 0.3 seconds before it writes, a slow read as long after
// it has read.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

// Whether <fd> is a file directly in FAULTY_DIR.
static int in_faulty_dir(int fd) {
  const char* dir = getenv("FAULTY_DIR");
  if (!dir || !getenv("FAULTY_WRITES")) {
    return 0;
  }
  int saved = errno;
  char link[64];
  char path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t length = readlink(link, path, sizeof path - 1);
  errno = saved;
  if (length < 0) {
    return 0;
  }
  path[length] = '\0';
  const char* slash = strrchr(path, '/');
  size_t dir_length = strlen(dir);
  return slash && (size_t)(slash - path) == dir_length && strncmp(path, dir, dir_length) == 0;
}

static int slow(void) { return strcmp(getenv("FAULTY_WRITES"), "slow") == 0; }

static void pause_slowly(void) {
  int saved = errno;
  struct timespec pause = {0, 300 * 1000 * 1000};
  nanosleep(&pause, NULL);
  errno = saved;
}

// Whether a write to <fd> must fail, with errno set; a slow write waits first.
static int refused(int fd) {
  if (!in_faulty_dir(fd)) {
    return 0;
  }
  if (slow()) {
    pause_slowly();
    return 0;
  }
  errno = ENOSPC;
  return 1;
}

// A read from <fd>, that returns <result>: slow ones wait once they have read.
static ssize_t after_read(int fd, ssize_t result) {
  if (in_faulty_dir(fd) && slow()) {
    pause_slowly();
  }
  return result;
}

ssize_t read(int fd, void* buffer, size_t count) {
  return after_read(fd, REAL(read)(fd, buffer, count));
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  return after_read(fd, REAL(pread)(fd, buffer, count, offset));
}

ssize_t readv(int fd, const struct iovec* vector, int count) {
  return after_read(fd, REAL(readv)(fd, vector, count));
}

ssize_t write(int fd, const void* buffer, size_t count) {
  return refused(fd) ? -1 : REAL(write)(fd, buffer, count);
}

ssize_t writev(int fd, const struct iovec* vector, int count) {
  return refused(fd) ? -1 : REAL(writev)(fd, vector, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  return refused(fd) ? -1 : REAL(pwrite)(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset) {
  return refused(fd) ? -1 : REAL(pwrite64)(fd, buffer, count, offset);
}

ssize_t pwritev(int fd, const struct iovec* vector, int count, off_t offset) {
  return refused(fd) ? -1 : REAL(pwritev)(fd, vector, count, offset);
}

ssize_t copy_file_range(int in, off64_t* in_offset, int out, off64_t* out_offset, size_t count,
                        unsigned int flags) {
  return refused(out) ? -1 : REAL(copy_file_range)(in, in_offset, out, out_offset, count, flags);
}

ssize_t sendfile(int out, int in, off_t* offset, size_t count) {
  return refused(out) ? -1 : REAL(sendfile)(out, in, offset, count);
}
