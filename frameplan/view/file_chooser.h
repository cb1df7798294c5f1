// File chooser in the status area: up to 100 names of the current directory
// matching a mask, three rows at a time, brackets moved with the arrows,
// TAB between the list of files and the list of directories, Enter picks a
// file or changes directory, Esc leaves. The wide form shows the first line
// of each file (the title of a scheme file).
#pragma once

#include <cstdint>
#include <string>

inline constexpr int16_t FileListCapacity = 100;

// Names of the entries as listed (at most 8 characters, no extension),
// numbered from 1 and sorted ascending by byte value; entries beyond
// FileCount are empty.
extern std::string FileList[FileListCapacity + 1];
// The real file-system name of each entry, in the same order (the listed
// name may be cut). ".." for the parent directory.
extern std::string FileFullName[FileListCapacity + 1];
// Number of entries, 0..100.
extern int16_t FileCount;
// Non-zero when the last reading stopped at 100 entries with more matching
// ones left; the header then says "больше 100".
extern int16_t FileListCut;
// 0 while files are listed, 1 while directories are listed.
extern int16_t ListDirectories;
// Extension of the first entry found (at most 4 characters with its dot).
extern std::string FileExtension;

// The file the last FileChooser call picked: its real file-system name with
// its real extension (for example "Long_scheme_name.rma"), or empty when
// nothing was chosen. Open this one: the returned name may differ in case
// or length from what a caller would build from it.
extern std::string ChosenFile;

// Fills FileList from the current directory (files matching the mask, the
// extension compared without regard to case; or directories).
void ReadDirectory(const std::string& mask);

// Draws the status area for the list starting at row topRow; returns in
// rows the number of rows the whole list needs.
void ShowFileList(int16_t wide, int16_t topRow, int16_t& rows);

// The first line of a file (at most 34 characters, without its line end),
// as the wide form shows it; empty when the file cannot be read. Only
// regular files are opened, so a pipe or a device never blocks the list.
std::string FileFirstLine(const std::string& fileName);

// Shows the chooser for files matching mask (for example "*.RMA"), in the
// wide form when wide > 0. Returns in name the chosen file's name without
// its extension, or an empty text when the user pressed Esc or chose an
// empty place. The current directory may have been changed on return.
void FileChooser(int16_t wide, const std::string& mask, std::string& name);
