// The input: a file by its path, an open descriptor or text in memory, read in chunks into
// the reader. Only regular files, pipes and terminals are read, and a regular file that
// changes while it is read is refused.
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

// A regular file as it was opened: its size and modification time.
struct TOpened {
  std::uint64_t Size = 0;
  timespec Modified{};
};

// The file changed while it was read: truncated, grown or rewritten.
[[noreturn]] void Changed(const std::string& Name, const TOpened& Opened, std::uint64_t Read,
                          std::uint64_t Now) {
  std::string how = Now != Opened.Size || Read != Opened.Size
                        ? std::to_string(Opened.Size) + " bytes when it was opened, " +
                              std::to_string(Read) + " read, " + std::to_string(Now) + " now"
                        : "written to while it was read";
  throw EDataError(TDataFault{.File = Name,
                              .Line = 0,
                              .Column = 0,
                              .What = "changed while it was read (" + how + ")",
                              .Field = {},
                              .Hints = {}});
}

// Whether the file at Descriptor is still as it was opened after Read bytes; the size now.
bool Unchanged(int Descriptor, const TOpened& Opened, std::uint64_t Read, std::uint64_t& Now) {
  struct stat info {};
  if (::fstat(Descriptor, &info) != 0) return false;
  Now = static_cast<std::uint64_t>(info.st_size);
  return Read == Opened.Size && Now == Opened.Size &&
         info.st_mtim.tv_sec == Opened.Modified.tv_sec &&
         info.st_mtim.tv_nsec == Opened.Modified.tv_nsec;
}

// Reads Descriptor to its end into Reader. With Opened (a regular file read by its path),
// a change of its size or time while it is read is refused, and so is any fault the change
// may have made (a line cut in the middle).
template <class Reader>
void ReadAll(int Descriptor, const std::string& Name, Reader& R, const TOpened* Opened) {
  std::vector<char> buffer(reader::kChunk);
  std::uint64_t read = 0;
  try {
    for (;;) {
      const ssize_t n = ::read(Descriptor, buffer.data(), reader::kChunk);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw EDataError(Name + ": cannot read: " + std::strerror(errno));
      }
      if (n == 0) break;
      read += static_cast<std::uint64_t>(n);
      // Grown past the size it had when it was opened: it is being written; stop here.
      if (Opened != nullptr && read > Opened->Size) {
        std::uint64_t now = 0;
        Unchanged(Descriptor, *Opened, read, now);
        Changed(Name, *Opened, read, now);
      }
      R.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
  } catch (const EDataError&) {
    std::uint64_t now = 0;
    if (Opened != nullptr && !Unchanged(Descriptor, *Opened, Opened->Size, now))
      Changed(Name, *Opened, read, now);
    throw;
  }
  std::uint64_t now = 0;
  if (Opened != nullptr && !Unchanged(Descriptor, *Opened, read, now))
    Changed(Name, *Opened, read, now);
}

TUserData Read(int Descriptor, const std::string& Name, const TReadOptions& Options,
               std::uint64_t Bytes, const TOpened* Opened) {
  try {
    reader::TReader reader(Name, Options, Bytes);
    ReadAll(Descriptor, Name, reader, Opened);
    return reader.Finish();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

// The name a path goes by in messages: its file name; a device's whole path ("/dev/zero").
std::string NameOf(const std::string& Path, const struct stat& Info) {
  if (S_ISCHR(Info.st_mode) || S_ISBLK(Info.st_mode)) return Printable(Path);
  return Printable(std::filesystem::path(Path).filename().string());
}

// Opens a data file by its path, as ReadDataFile does; the descriptor, its name and state.
int OpenDataFile(const std::string& Path, std::string& Name, TOpened& Opened) {
  Name = Printable(std::filesystem::path(Path).filename().string());
  if (Path.empty()) throw EDataError("cannot read a file without a name");
  struct stat info {};
  if (::stat(Path.c_str(), &info) != 0)
    throw EDataError(Name + ": cannot read: " + std::strerror(errno));
  Name = NameOf(Path, info);
  if (S_ISDIR(info.st_mode)) throw EDataError(Name + ": cannot read: it is a folder");
  // A FIFO would block the open until a writer comes, and a device may never end: only a
  // regular file is opened by name.
  if (!S_ISREG(info.st_mode)) throw EDataError(Name + ": cannot read: not a regular file");
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) throw EDataError(Name + ": cannot read: " + std::strerror(errno));
  // Swapped for another kind between the look and the open: read only what was looked at.
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    throw EDataError(Name + ": cannot read: not a regular file");
  }
  Opened = {static_cast<std::uint64_t>(opened.st_size), opened.st_mtim};
  return fd;
}

struct TClose {
  int fd;
  ~TClose() { ::close(fd); }
};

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
  return Read(Descriptor, Name, Options, bytes, nullptr);
}

TUserData ReadDataFile(const std::string& Path, const TReadOptions& Options) {
  if (Path == "-") return ReadDataFrom(STDIN_FILENO, std::string(kStandardInputName), Options);
  std::string name;
  TOpened opened;
  const int fd = OpenDataFile(Path, name, opened);
  const TClose closer{fd};
  return Read(fd, name, Options, opened.Size, &opened);
}

namespace {

// Feeds Text (or the file) to a previewing reader until it has its rows or the input ends.
template <class Feed>
TDataPreview Preview(const std::string& Name, const TReadOptions& Options, std::size_t Rows,
                     Feed&& FeedAll) {
  TDataPreview preview;
  try {
    reader::TReader reader(Name, Options, 0, &preview, std::max<std::size_t>(Rows, 1));
    try {
      FeedAll(reader);
      reader.Finish();
    } catch (const reader::TPreviewDone&) {
    }
    preview.Encoding = reader.Encoding();
  } catch (const EDataError& e) {
    preview.Fault = e.Fault();
  } catch (const EReadOptionError& e) {
    preview.Fault = TDataFault{
        .File = Name, .Line = 0, .Column = 0, .What = e.what(), .Field = {}, .Hints = {}};
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
  return preview;
}

// What a preview reads at most.
constexpr std::size_t kPreviewBytes = std::size_t{1} << 20;

}  // namespace

TDataPreview PreviewData(std::string_view Text, const std::string& Name,
                         const TReadOptions& Options, std::size_t Rows) {
  return Preview(Name, Options, Rows, [&](reader::TReader& R) {
    const std::string_view text = Text.substr(0, kPreviewBytes);
    for (std::size_t at = 0; at < text.size(); at += reader::kChunk)
      R.Feed(text.substr(at, reader::kChunk));
  });
}

TDataPreview PreviewDataFile(const std::string& Path, const TReadOptions& Options,
                             std::size_t Rows) {
  std::string name;
  TOpened opened;
  int fd = -1;
  try {
    fd = OpenDataFile(Path, name, opened);
  } catch (const EDataError& e) {
    TDataPreview preview;
    preview.Fault = e.Fault();
    return preview;
  }
  const TClose closer{fd};
  return Preview(name, Options, Rows, [&](reader::TReader& R) {
    std::vector<char> buffer(reader::kChunk);
    std::size_t total = 0;
    while (total < kPreviewBytes) {
      const ssize_t n = ::read(fd, buffer.data(), reader::kChunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw EDataError(name + ": cannot read: " + std::strerror(errno));
      if (n == 0) break;
      total += static_cast<std::size_t>(n);
      R.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
  });
}

}  // namespace quillon
