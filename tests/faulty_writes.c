// Preloaded into a build, makes the writes into the files of one folder fail
// as on a full disk, or the reads and writes crawl as on a slow one:
//   FAULTY_DIR=<real path of the folder> FAULTY_WRITES=full|slow
//   LD_PRELOAD=<this, built with cc -shared -fPIC> <command>
// Only files directly in the folder are hit, whatever their names, so that
// the rest of the build (objects in subfolders, logs, /tmp) goes on as usual.
// A slow write takes 0.3 seconds before it writes, a slow read as long after
// it has read.
// With FAULTY_MEET=<folder> and FAULTY_MEET_AS=first|second as well, each
// process that ends in the folder (the commands of the stamp's step) waits,
// for at most 20 seconds, until the other build's have ended as far: the
// stamps of two builds at once end at one moment.
// With FAULTY_HOLD=<gate> as well, a rename onto build_info.marker in the
// folder, by which a stamp puts its marker in place, first leaves the file
// <gate>.held and then waits, for at most 60 seconds, until <gate> exists;
// with FAULTY_HOLD_ONTO=<name>, a rename onto <name> in the folder instead.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

// The functions wrapped here, looked up once, when the library is loaded:
// dlsym takes the dynamic linker's lock, and a signal handler that reads or
// writes (as CMake's does when a child ends) would wait for that lock for
// ever if the signal came while the wrapper that it interrupted held it.
static struct {
  __typeof__(&read) read;
  __typeof__(&pread) pread;
  __typeof__(&readv) readv;
  __typeof__(&write) write;
  __typeof__(&writev) writev;
  __typeof__(&pwrite) pwrite;
  __typeof__(&pwrite64) pwrite64;
  __typeof__(&pwritev) pwritev;
  __typeof__(&copy_file_range) copy_file_range;
  __typeof__(&sendfile) sendfile;
  __typeof__(&rename) rename;
} real;

#define FIND(name) real.name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

__attribute__((constructor)) static void find_real_functions(void) {
  FIND(read);
  FIND(pread);
  FIND(readv);
  FIND(write);
  FIND(writev);
  FIND(pwrite);
  FIND(pwrite64);
  FIND(pwritev);
  FIND(copy_file_range);
  FIND(sendfile);
  FIND(rename);
}

// A call that comes before the constructor (from another preloaded library's)
// looks the functions up itself.
#define REAL(name) ((real.name ? (void)0 : find_real_functions()), real.name)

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

// Whether <path> names the file that a rename is held onto (FAULTY_HOLD_ONTO,
// or build_info.marker) directly in FAULTY_DIR.
static int is_held_onto(const char* path) {
  const char* dir = getenv("FAULTY_DIR");
  const char* onto = getenv("FAULTY_HOLD_ONTO");
  char real_path[PATH_MAX];
  const char* slash = strrchr(path, '/');
  if (!dir || !slash || strcmp(slash + 1, onto ? onto : "build_info.marker") != 0 ||
      (size_t)(slash - path) >= sizeof real_path) {
    return 0;
  }
  char folder[PATH_MAX];
  memcpy(folder, path, (size_t)(slash - path));
  folder[slash - path] = '\0';
  return realpath(folder, real_path) && strcmp(real_path, dir) == 0;
}

int rename(const char* from, const char* to) {
  const char* gate = getenv("FAULTY_HOLD");
  if (gate && is_held_onto(to)) {
    char held[PATH_MAX];
    snprintf(held, sizeof held, "%s.held", gate);
    int fd = open(held, O_CREAT | O_WRONLY, 0644);
    if (fd >= 0) {
      close(fd);
    }
    struct timespec pause = {0, 1000 * 1000};
    for (int waited = 0; waited < 60000 && access(gate, F_OK) != 0; ++waited) {
      nanosleep(&pause, NULL);
    }
  }
  return REAL(rename)(from, to);
}

// The number of entries in <folder> whose names start with <prefix> and a dot.
static int entries(const char* folder, const char* prefix) {
  DIR* dir = opendir(folder);
  size_t length = strlen(prefix);
  int count = 0;
  for (struct dirent* entry; dir && (entry = readdir(dir));) {
    count += strncmp(entry->d_name, prefix, length) == 0 && entry->d_name[length] == '.';
  }
  if (dir) {
    closedir(dir);
  }
  return count;
}

// A process that ends in FAULTY_DIR, as those of the stamp's step do, first
// leaves a file <FAULTY_MEET_AS>.<pid> in FAULTY_MEET, then waits until the
// other build's processes have left as many.
__attribute__((destructor)) static void meet(void) {
  const char* folder = getenv("FAULTY_MEET");
  const char* as = getenv("FAULTY_MEET_AS");
  const char* dir = getenv("FAULTY_DIR");
  char here[PATH_MAX];
  if (!folder || !as || !dir || !getcwd(here, sizeof here) || strcmp(here, dir) != 0) {
    return;
  }
  const char* other = strcmp(as, "first") == 0 ? "second" : "first";
  char mine[PATH_MAX];
  snprintf(mine, sizeof mine, "%s/%s.%d", folder, as, (int)getpid());
  int fd = open(mine, O_CREAT | O_WRONLY, 0644);
  if (fd >= 0) {
    close(fd);
  }
  struct timespec pause = {0, 1000 * 1000};
  for (int waited = 0; waited < 20000 && entries(folder, other) < entries(folder, as); ++waited) {
    nanosleep(&pause, NULL);
  }
}
