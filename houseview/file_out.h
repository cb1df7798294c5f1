// houseview's one way of writing a file: complete or not at all, and
// nothing the user owns changed beyond the file's content.
// - One of the program's own open descriptors (standard output or error,
//   found by device and inode): written through it at its place, so that
//   `>> pictures.log` appends; never reopened.
// - Anything else that is not a regular file (a device, a FIFO): written in
//   place, never truncated, replaced or removed.
// - A regular file or a new name: an unnamed file in the folder (else a
//   temporary of a fresh random name within NAME_MAX, made with O_EXCL) is
//   written, given the old file's owner, group and permissions, and then
//   the file's name.
// - A regular file with several hard links, in a folder we may not write,
//   or whose owner or group the new file cannot be given: rewritten in
//   place, its space reserved first, the earlier content put back if the
//   write fails.
// A symbolic link is followed, also a dangling one. A broken pipe is EPIPE,
// not the end of the program. SIGINT, SIGTERM and SIGHUP leave no temporary.
#pragma once

#include <string>
#include <string_view>

// 0 or the errno value of the failure.
int writeWholeFile(const std::string& path, const std::string& bytes);

// True when writing to the two names would reach one file: the same device
// and inode, or, for a file not there yet, the same place once links and
// folders are resolved.
bool sameTarget(const std::string& a, const std::string& b);

// A file name as it may be shown in a message: valid UTF-8 as it is, other
// bytes and control characters as \xHH.
std::string printableName(std::string_view name);
