// Writing a file so that a failure never destroys the file that was there,
// and nothing the user owns is changed beyond the file's content.
//
// What a name stands for decides how it is written:
// - one of this program's own open descriptors (standard output or error,
//   found by device and inode, or /dev/fd/N of an open N): written through
//   that descriptor at its place (so `>> log` appends), never reopened;
// - anything else that is not a regular file (/dev/null, a FIFO, a
//   terminal): opened and written in place, never truncated, replaced or
//   removed;
// - a regular file, or a name not yet taken: written to an unnamed file in
//   the target's folder, given the target's owner, group and permissions,
//   and only when everything was written given the target's name (where
//   the file system has no unnamed files, a temporary of a fresh random
//   name, within NAME_MAX, is renamed over the target);
// - a regular file that cannot be replaced so (several hard links, a folder
//   that is not writable, an owner or group the temporary cannot be given,
//   a rename refused): rewritten in place, its space reserved first, the
//   earlier content put back when the write fails.
// A symbolic link is followed, also a dangling one (its target is made). An
// existing read-only target is refused as an ordinary open for writing would
// refuse it. A broken pipe is the error EPIPE, never the end of the program.
// SIGINT, SIGTERM and SIGHUP leave no temporary behind.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

struct SafeFile {
  enum class Way { replace, device, descriptor, overwrite };
  std::string target;  // the file written (links followed)
  std::string temp;    // the named temporary file while it exists
  int fd = -1;
  Way way = Way::replace;
  bool unnamed = false;   // fd is an unnamed file in the target's folder
  bool existed = false;   // a regular file of that name was there
  bool readable = false;  // overwrite: fd reads too, so the old content can be kept
  uid_t uid = 0;          // replace: what the new file is given
  gid_t gid = 0;
  mode_t mode = 0;
  int slot = -1;  // entry in the table of temporaries removed on a signal
};

// Creates the temporary file (or opens the target to write it in place); 0,
// or the errno value of the failure.
int safeCreate(SafeFile& f, const std::string& target);
// Writes the whole content, closes and gives it the target's name; 0 or errno.
// On failure the temporary file is removed and the target is as it was.
int safeFinish(SafeFile& f, const std::string& content);
// Removes the temporary file without touching the target.
void safeAbandon(SafeFile& f);
// safeCreate and safeFinish in one.
int writeFileSafely(const std::string& target, const std::string& content);

// Writes a new file of that name, complete or not at all: EEXIST when the
// name is taken (nothing is then changed); 0 or errno.
int writeNewFile(const std::string& path, const std::string& content);

// Removes every named temporary file still in the making. Only calls that a
// signal handler may make: a program with its own handlers for SIGINT,
// SIGTERM or SIGHUP calls it from them. Where those signals are left at
// their default, the writer installs a handler that does this and then ends
// the program by the same signal.
void safeRemoveTemporaries();

// True when the two names are one file (same device and inode).
bool sameFile(const std::string& a, const std::string& b);
// True when writing to the two names would reach one file: the same device
// and inode, or, for a file not there yet, the same place once links and
// folders are resolved.
bool sameTarget(const std::string& a, const std::string& b);
// True when the name is the file open as descriptor fd (same device and inode).
bool namesDescriptor(const std::string& name, int fd);

// A file name as it may be shown in a message: valid UTF-8 as it is, any
// other byte and any control character as \xHH.
std::string printableName(std::string_view name);

// The reason for a failed file operation in the program's language (UTF-8):
// the usual ones in Russian, any other as the system words it.
const char* fileErrorText(int err);
