// Writing a file so that a failure never destroys the file that was there:
// the content goes to a temporary file of a unique name next to the target,
// which is renamed over the target only when everything was written. An
// existing target keeps its permissions, a read-only one is refused as an
// ordinary open for writing would refuse it, and a symbolic link is followed
// so that the file it names is replaced, not the link.
#pragma once

#include <string>

struct SafeFile {
  std::string target;  // the file to replace (a link resolved)
  std::string temp;    // the temporary file while it exists
  int fd = -1;
};

// Creates the temporary file; 0, or the errno value of the failure.
int safeCreate(SafeFile& f, const std::string& target);
// Writes the whole content, closes and renames over the target; 0 or errno.
// On failure the temporary file is removed and the target is untouched.
int safeFinish(SafeFile& f, const std::string& content);
// Removes the temporary file without touching the target.
void safeAbandon(SafeFile& f);
// safeCreate and safeFinish in one.
int writeFileSafely(const std::string& target, const std::string& content);

// The reason for a failed file operation in the program's language (UTF-8):
// the usual ones in Russian, any other as the system words it.
const char* fileErrorText(int err);
