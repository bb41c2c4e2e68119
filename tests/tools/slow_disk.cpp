// Preloaded into quillon-report by its tests, to stand for a slow disk or a file system
// without unnamed files:
//  - QUILLON_SLOW_FSYNC_MS: fsync of a regular file first waits so long, after creating the
//    file QUILLON_SLOW_FSYNC_MARK (if set), so that a test knows the write is under way;
//  - QUILLON_NO_TMPFILE: openat with O_TMPFILE fails with EOPNOTSUPP, as on file systems
//    that have no unnamed files.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <ctime>

extern "C" int fsync(int Fd) {
  using TFsync = int (*)(int);
  static const auto real = reinterpret_cast<TFsync>(dlsym(RTLD_NEXT, "fsync"));
  struct stat info {};
  const char* wait = std::getenv("QUILLON_SLOW_FSYNC_MS");
  if (wait != nullptr && fstat(Fd, &info) == 0 && S_ISREG(info.st_mode)) {
    if (const char* mark = std::getenv("QUILLON_SLOW_FSYNC_MARK"))
      close(open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    const long ms = std::atol(wait);
    struct timespec t {
      ms / 1000, (ms % 1000) * 1000000
    };
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
  }
  return real(Fd);
}

extern "C" int openat(int Folder, const char* Path, int Flags, ...) {
  mode_t mode = 0;
  if ((Flags & O_CREAT) != 0 || (Flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, Flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  if ((Flags & O_TMPFILE) == O_TMPFILE && std::getenv("QUILLON_NO_TMPFILE") != nullptr) {
    errno = EOPNOTSUPP;
    return -1;
  }
  using TOpenAt = int (*)(int, const char*, int, ...);
  static const auto real = reinterpret_cast<TOpenAt>(dlsym(RTLD_NEXT, "openat"));
  return real(Folder, Path, Flags, mode);
}
