#include "plot_file.h"

#include <quillon/Messages.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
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
  if (Input && Input->Device == info.st_dev && Input->Inode == info.st_ino)
    target.Error = Cannot(Path, "it is the data file being read");
  return target;
}

std::string CommitFile(const std::string& Target, std::string_view Bytes) {
  const std::string folder = Folder(Target);
  const std::size_t slash = Target.rfind('/');
  const std::string base = slash == std::string::npos ? Target : Target.substr(slash + 1);
  std::string temporary = folder + "/." + base + ".XXXXXX";
  TDescriptor file{::mkostemp(temporary.data(), O_CLOEXEC)};
  if (file.Fd < 0) return Cannot(Target, std::strerror(errno));
  const auto fail = [&](int Errno) {
    ::unlink(temporary.c_str());
    return Cannot(Target, std::strerror(Errno));
  };
  // The permissions of the file replaced, or a new file's.
  struct stat old {};
  const mode_t mode = ::stat(Target.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
  if (::fchmod(file.Fd, mode) != 0) return fail(errno);
  if (!WriteAll(file.Fd, Bytes)) return fail(errno);
  if (::fsync(file.Fd) != 0) return fail(errno);
  if (::close(file.Release()) != 0) return fail(errno);
  // Checked again at the last moment: a FIFO or device put in the file's place meanwhile
  // is not replaced.
  struct stat now {};
  if (::lstat(Target.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) {
    ::unlink(temporary.c_str());
    return Cannot(Target, "not a regular file (only a regular file is replaced by a picture)");
  }
  if (::rename(temporary.c_str(), Target.c_str()) != 0) return fail(errno);
  // The rename itself reaches the disk with the folder.
  TDescriptor directory{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (directory.Fd >= 0 && ::fsync(directory.Fd) != 0 && errno != EINVAL && errno != EROFS)
    return Cannot(Target, std::strerror(errno));
  return {};
}

}  // namespace quillon::tools
