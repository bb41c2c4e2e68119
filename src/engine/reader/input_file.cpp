// The input: a file by its path, an open descriptor or text in memory, read in chunks into
// the reader. Only regular files, pipes and terminals are read.
#include "engine/data_file.h"

#include "reader/reader.h"

#include <quillon/Messages.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

namespace quillon {
namespace {

TUserData Read(int Descriptor, const std::string& Name, const TReadOptions& Options,
               std::uint64_t Bytes) {
  try {
    reader::TReader reader(Name, Options, Bytes);
    std::vector<char> buffer(reader::kChunk);
    for (;;) {
      const ssize_t n = ::read(Descriptor, buffer.data(), reader::kChunk);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw EDataError(Name + ": cannot read: " + std::strerror(errno));
      }
      if (n == 0) break;
      reader.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    return reader.Finish();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

}  // namespace

TUserData ParseData(std::string_view Text, const std::string& Name, const TReadOptions& Options) {
  try {
    reader::TReader reader(Name, Options, Text.size());
    for (std::size_t at = 0; at < Text.size(); at += reader::kChunk)
      reader.Feed(Text.substr(at, reader::kChunk));
    return reader.Finish();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

TUserData ReadDataFrom(int Descriptor, const std::string& Name, const TReadOptions& Options) {
  struct stat info {};
  if (::fstat(Descriptor, &info) != 0)
    throw EDataError(Name + ": cannot read: " + std::strerror(errno));
  if (S_ISDIR(info.st_mode)) throw EDataError(Name + ": cannot read: it is a folder");
  // Regular files, pipes, sockets and terminals hold text; a device may be endless or have
  // effects when read.
  if (S_ISCHR(info.st_mode) && ::isatty(Descriptor) == 0)
    throw EDataError(Name + ": cannot read: not a regular file");
  if (S_ISBLK(info.st_mode)) throw EDataError(Name + ": cannot read: not a regular file");
  const std::uint64_t bytes = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
  return Read(Descriptor, Name, Options, bytes);
}

TUserData ReadDataFile(const std::string& Path, const TReadOptions& Options) {
  if (Path == "-") return ReadDataFrom(STDIN_FILENO, std::string(kStandardInputName), Options);
  const std::string name = Printable(std::filesystem::path(Path).filename().string());
  if (Path.empty()) throw EDataError("cannot read a file without a name");
  struct stat info {};
  if (::stat(Path.c_str(), &info) != 0)
    throw EDataError(name + ": cannot read: " + std::strerror(errno));
  if (S_ISDIR(info.st_mode)) throw EDataError(name + ": cannot read: it is a folder");
  // A FIFO would block the open until a writer comes, and a device may never end: only a
  // regular file is opened by name.
  if (!S_ISREG(info.st_mode)) throw EDataError(name + ": cannot read: not a regular file");
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) throw EDataError(name + ": cannot read: " + std::strerror(errno));
  struct TClose {
    int fd;
    ~TClose() { ::close(fd); }
  } const closer{fd};
  // Swapped for another kind between the look and the open: read only what was looked at.
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))
    throw EDataError(name + ": cannot read: not a regular file");
  return Read(fd, name, Options, static_cast<std::uint64_t>(opened.st_size));
}

}  // namespace quillon
