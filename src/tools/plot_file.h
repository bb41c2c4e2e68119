// Writing a picture file so that nothing is lost: the old file stays whole until the new
// one is complete on disk, and only a regular file is ever replaced.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace quillon::tools {

// A file's identity, whatever the spelling of its path.
struct TFileId {
  dev_t Device = 0;
  ino_t Inode = 0;
};

// The identity of the data being read: the file at Input, or standard input's ("-").
std::optional<TFileId> InputIdentity(const std::string& Input);

// Where a picture for Path goes: Path itself, or the file a symbolic link names. Refused,
// with the reason, when that is not a regular file (a FIFO, a device, a folder), a link
// that names nothing, the file the data are read from (Input), or a file the caller could
// not open for writing ("Permission denied" for a file of mode 0444, say).
struct TPlotTarget {
  std::string Path;   // the file to replace or create
  std::string Error;  // or why it may not be written
};
TPlotTarget PlotTarget(const std::string& Path, const std::optional<TFileId>& Input);

// Writes Bytes to Target through a new file in the same folder: every byte written, the
// file flushed to the disk (fsync), then renamed over Target, so that Target is either the
// old file or the whole new one. A file replaced must be one the caller could open for
// writing (checked again here), and keeps its permissions, owner and group ("its owner and
// group cannot be kept: Operation not permitted" for another user's file, which is left
// as it is); a new one gets 0666 less the umask. The new file has no name while it is
// written (O_TMPFILE), so that a program ended by any signal, SIGKILL included, leaves
// nothing; it is named only for the rename, ".quillon-" and six letters, whatever the
// length of Target's name. Where the file system has no unnamed files, it is written
// under that name, which SIGTERM, SIGINT, SIGHUP and SIGQUIT remove before they end the
// program. Returns an empty string, or "cannot write PATH: REASON" with the system's
// reason; the temporary file is removed then and Target untouched.
std::string CommitFile(const std::string& Target, std::string_view Bytes);

}  // namespace quillon::tools
