#include "plot_file.h"

#include <quillon/Messages.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace quillon::tools {
namespace {

std::string Cannot(const std::string& Path, const std::string& Reason) {
  return "cannot write " + Printable(Path) + ": " + Reason;
}

std::string Folder(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : Path.substr(0, slash);
}

// A descriptor closed when it goes.
struct TDescriptor {
  int Fd = -1;
  ~TDescriptor() {
    if (Fd >= 0) ::close(Fd);
  }
  int Release() {
    const int fd = Fd;
    Fd = -1;
    return fd;
  }
};

bool WriteAll(int Fd, std::string_view Bytes) {
  while (!Bytes.empty()) {
    const ssize_t n = ::write(Fd, Bytes.data(), Bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {  // no progress and no reason: treat as a full disk
      errno = ENOSPC;
      return false;
    }
    Bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Whether the caller could open the file at Path for writing, as an ordinary write would:
// 0, or the system's reason (errno). Nothing is truncated or changed; a FIFO put in the
// file's place meanwhile does not block the open.
int WriteRefusal(const std::string& Path) {
  TDescriptor probe{::open(Path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  return probe.Fd < 0 ? errno : 0;
}

// The named temporary file removed when the program is ended by a signal while it exists:
// SIGTERM, SIGINT, SIGHUP and SIGQUIT, where the program had not ignored them. The
// handler unlinks the name (async-signal-safe), puts the program's own disposition back
// and raises the signal again, so that the program ends as it would have.
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
char gTemporaryName[PATH_MAX + 1];
volatile std::sig_atomic_t gTemporaryNamed = 0;
struct sigaction gPreviousActions[std::size(kEndingSignals)];

extern "C" void RemoveTemporaryAndEnd(int Signal) {
  if (gTemporaryNamed != 0) ::unlink(gTemporaryName);
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
    if (kEndingSignals[i] == Signal) ::sigaction(Signal, &gPreviousActions[i], nullptr);
  ::raise(Signal);  // delivered once the handler returns, with the program's action
}

class TRemovedOnSignal {
 public:
  explicit TRemovedOnSignal(const std::string& Name) {
    if (Name.size() >= sizeof gTemporaryName) return;
    std::memcpy(gTemporaryName, Name.c_str(), Name.size() + 1);
    gTemporaryNamed = 1;
    struct sigaction action {};
    action.sa_handler = &RemoveTemporaryAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int signal : kEndingSignals) sigaddset(&action.sa_mask, signal);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      struct sigaction previous {};
      ::sigaction(kEndingSignals[i], nullptr, &previous);
      gPreviousActions[i] = previous;
      if (previous.sa_handler != SIG_IGN) ::sigaction(kEndingSignals[i], &action, nullptr);
    }
    armed_ = true;
  }
  ~TRemovedOnSignal() {
    if (!armed_) return;
    gTemporaryNamed = 0;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
      ::sigaction(kEndingSignals[i], &gPreviousActions[i], nullptr);
  }
  TRemovedOnSignal(const TRemovedOnSignal&) = delete;
  TRemovedOnSignal& operator=(const TRemovedOnSignal&) = delete;

 private:
  bool armed_ = false;
};

// The ending signals held back while a temporary name is made and armed, so that none
// ends the program between the two.
class TSignalsHeld {
 public:
  TSignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndingSignals) sigaddset(&set, signal);
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~TSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  TSignalsHeld(const TSignalsHeld&) = delete;
  TSignalsHeld& operator=(const TSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// A short name of fixed length for the temporary file, whatever the target's: ".quillon-"
// and six random letters or digits.
std::string TemporaryName() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    const auto seed =
        static_cast<unsigned long>(::getpid()) ^ static_cast<unsigned long>(::time(nullptr));
    for (std::size_t i = 0; i < sizeof random; ++i)
      random[i] = static_cast<unsigned char>(seed >> (5 * i));
  }
  std::string name = ".quillon-";
  for (const unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
  return name;
}

}  // namespace

std::optional<TFileId> InputIdentity(const std::string& Input) {
  struct stat info {};
  const int status = Input == "-" ? ::fstat(STDIN_FILENO, &info) : ::stat(Input.c_str(), &info);
  if (status != 0) return std::nullopt;
  return TFileId{info.st_dev, info.st_ino};
}

TPlotTarget PlotTarget(const std::string& Path, const std::optional<TFileId>& Input) {
  TPlotTarget target{Path, {}};
  struct stat info {};
  if (::lstat(Path.c_str(), &info) != 0) {
    if (errno != ENOENT) target.Error = Cannot(Path, std::strerror(errno));
    return target;  // a new file: its folder is checked when it is made
  }
  if (S_ISLNK(info.st_mode)) {
    // A link to a regular file is followed, as editors do; anything else is refused.
    std::vector<char> resolved(PATH_MAX + 1);
    if (::realpath(Path.c_str(), resolved.data()) == nullptr) {
      target.Error = Cannot(Path, errno == ENOENT ? std::string("a symbolic link to nothing")
                                                  : std::string(std::strerror(errno)));
      return target;
    }
    target.Path = resolved.data();
    if (::stat(target.Path.c_str(), &info) != 0) {
      target.Error = Cannot(Path, std::strerror(errno));
      return target;
    }
  }
  if (!S_ISREG(info.st_mode)) {
    target.Error = Cannot(Path, S_ISDIR(info.st_mode) ? "it is a folder"
                                                      : "not a regular file (only a regular file "
                                                        "is replaced by a picture)");
    return target;
  }
  if (Input && Input->Device == info.st_dev && Input->Inode == info.st_ino) {
    target.Error = Cannot(Path, "it is the data file being read");
    return target;
  }
  // A file the caller could not write is not replaced either (a rename would not ask).
  if (const int refusal = WriteRefusal(target.Path); refusal != 0)
    target.Error = Cannot(Path, std::strerror(refusal));
  return target;
}

std::string CommitFile(const std::string& Target, std::string_view Bytes) {
  const std::string folder = Folder(Target);
  const std::size_t slash = Target.rfind('/');
  const std::string base = slash == std::string::npos ? Target : Target.substr(slash + 1);
  TDescriptor directory{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (directory.Fd < 0) return Cannot(Target, std::strerror(errno));

  // The file replaced keeps what an ordinary write would: the caller must be able to open
  // it for writing, and the new file gets its permissions, owner and group. A new one gets
  // 0666 less the umask.
  struct stat old {};
  const bool replacing = ::stat(Target.c_str(), &old) == 0;
  if (replacing)
    if (const int refusal = WriteRefusal(Target); refusal != 0)
      return Cannot(Target, std::strerror(refusal));

  // The new file: without a name while it is written where the system allows (a program
  // killed meanwhile, even by SIGKILL, leaves nothing), else under a short temporary name
  // that the ending signals remove.
  std::string temporary;  // its name in the folder, once it has one
  TDescriptor file{::openat(directory.Fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)};
  const bool unnamed = file.Fd >= 0 && ::access("/proc/self/fd", X_OK) == 0;
  std::optional<TRemovedOnSignal> removed;
  if (!unnamed) {
    if (file.Fd >= 0) ::close(file.Release());
    std::string path = folder + "/.quillon-XXXXXX";
    const TSignalsHeld held;
    file.Fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (file.Fd < 0) return Cannot(Target, std::strerror(errno));
    temporary = path.substr(path.size() - std::string_view(".quillon-XXXXXX").size());
    removed.emplace(path);
  }
  const auto fail = [&](int Errno) {
    if (!temporary.empty()) ::unlinkat(directory.Fd, temporary.c_str(), 0);
    return Cannot(Target, std::strerror(Errno));
  };
  if (replacing && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
      ::fchown(file.Fd, old.st_uid, old.st_gid) != 0) {
    const int error = errno;
    if (!temporary.empty()) ::unlinkat(directory.Fd, temporary.c_str(), 0);
    return Cannot(Target,
                  std::string("its owner and group cannot be kept: ") + std::strerror(error));
  }
  if (::fchmod(file.Fd, replacing ? (old.st_mode & 07777) : NewFileMode()) != 0) return fail(errno);
  if (!WriteAll(file.Fd, Bytes)) return fail(errno);
  if (::fsync(file.Fd) != 0) return fail(errno);
  if (unnamed) {
    // Named only now, for the rename: through the descriptor's entry in /proc, which needs
    // no privilege (linkat's AT_EMPTY_PATH would).
    const std::string self = "/proc/self/fd/" + std::to_string(file.Fd);
    for (int attempt = 0; temporary.empty(); ++attempt) {
      std::string name = TemporaryName();
      const TSignalsHeld held;
      if (::linkat(AT_FDCWD, self.c_str(), directory.Fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        removed.emplace(folder + "/" + name);
        temporary = std::move(name);
      } else if (errno != EEXIST || attempt == 100) {
        return fail(errno);
      }
    }
  }
  if (::close(file.Release()) != 0) return fail(errno);
  // Checked again at the last moment: a FIFO or device put in the file's place meanwhile
  // is not replaced.
  struct stat now {};
  if (::fstatat(directory.Fd, base.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(now.st_mode)) {
    ::unlinkat(directory.Fd, temporary.c_str(), 0);
    return Cannot(Target, "not a regular file (only a regular file is replaced by a picture)");
  }
  if (::renameat(directory.Fd, temporary.c_str(), directory.Fd, base.c_str()) != 0)
    return fail(errno);
  temporary.clear();
  removed.reset();
  // The rename itself reaches the disk with the folder.
  if (::fsync(directory.Fd) != 0 && errno != EINVAL && errno != EROFS)
    return Cannot(Target, std::strerror(errno));
  return {};
}

}  // namespace quillon::tools
