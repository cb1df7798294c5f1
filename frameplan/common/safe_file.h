// Writing a file so that a failure never destroys the file that was there.
// A regular file (or a name not yet taken) is written to an unnamed file in
// the target's directory, which is given the target's name only when
// everything was written (where the file system has no unnamed files, a
// temporary of a unique name is used and renamed over the target). Anything
// that is not a regular file, such as /dev/null, a FIFO, a terminal or
// /dev/stdout, is written in place and never replaced or removed. An
// existing target keeps its permissions, a read-only one is refused as an
// ordinary open for writing would refuse it, and a symbolic link is followed
// so that the file it names is replaced, not the link. SIGINT, SIGTERM and
// SIGHUP leave no temporary behind.
#pragma once

#include <string>

struct SafeFile {
  std::string target;  // the file to replace (a link resolved)
  std::string temp;    // the named temporary file while it exists
  int fd = -1;
  bool inPlace = false;  // the target itself is open (not a regular file)
  bool unnamed = false;  // fd is an unnamed file in the target's directory
  int slot = -1;         // entry in the table of temporaries removed on a signal
};

// Creates the temporary file (or opens a non-regular target); 0, or the
// errno value of the failure.
int safeCreate(SafeFile& f, const std::string& target);
// Writes the whole content, closes and gives it the target's name; 0 or errno.
// On failure the temporary file is removed and the target is untouched.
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

// The reason for a failed file operation in the program's language (UTF-8):
// the usual ones in Russian, any other as the system words it.
const char* fileErrorText(int err);
