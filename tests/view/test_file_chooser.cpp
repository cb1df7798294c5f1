// File chooser: reading and sorting the list, the bracket moves and
// scrolling in both forms, TAB, directory changes (also failing ones), long
// names and the first lines of the wide form.
#include "frameplan/view/file_chooser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frameplan/common/cp866.h"
#include "test_viewb_device.h"

using namespace viewb_test;
namespace fs = std::filesystem;

namespace {

// What the directory search of the device hands over: the display split and
// the real name.
struct Found {
  // Both parts come from a split at the last dot, and ext keeps that dot. "." is therefore held as
  // an empty name with ext ".", and ".." as name "." with ext ".".
  std::string name, ext;
  int16_t attributes;
  std::string full;
};

// Two separate lists stand in for the disk, so a test fills the one its mode will search.
std::vector<Found> filesFound, dirsFound;
// Null means that no search has begun; next and foundName then hand back empty strings.
const std::vector<Found>* searching = nullptr;
// Index of the entry to hand over next, so the entry handed over last is at searchAt - 1.
std::size_t searchAt = 0;
std::string lastMask;

// The end of a search is told by attributes -1 with both strings empty. The outputs are cleared
// first, so nothing of the previous entry is left over when the list runs out.
void next(std::string& name, std::string& ext, int16_t& attributes) {
  name.clear();
  ext.clear();
  attributes = -1;
  if (searching == nullptr || searchAt >= searching->size()) return;
  const Found& f = (*searching)[searchAt++];
  name = f.name;
  ext = f.ext;
  attributes = f.attributes;
}

// The mask is only recorded, not applied: a test must put into the lists just what a real search
// would have found.
void first(int16_t withDirectories, const std::string& mask, std::string& name, std::string& ext,
           int16_t& attributes) {
  lastMask = mask;
  searching = withDirectories ? &dirsFound : &filesFound;
  searchAt = 0;
  next(name, ext, attributes);
}

// Needs a preceding first or next that found something. The range check covers an empty list,
// where searchAt is still 0 and searchAt - 1 would wrap round.
void foundName(std::string& full) {
  full.clear();
  if (searching != nullptr && searchAt >= 1 && searchAt <= searching->size())
    full = (*searching)[searchAt - 1].full;
}

// Cuts like an 8.3 name while full stays whole: "longname_of_scheme.rma" becomes name "longname",
// ext ".rma". Four characters of ext are the dot and three letters.
Found File(const std::string& full) {
  std::size_t dot = full.rfind('.');
  std::string name = dot == std::string::npos ? full : full.substr(0, dot);
  std::string ext = dot == std::string::npos ? "." : full.substr(dot, 4);
  return {name.substr(0, 8), ext, 0, full};
}
// Does no splitting at a dot, so it suits only directory names without one. Attribute 16 is what
// marks the entry as a directory.
Found Dir(const std::string& full) { return {full.substr(0, 8), ".", 16, full}; }

std::vector<Found> Files(std::initializer_list<const char*> names) {
  std::vector<Found> v;
  for (const char* n : names) v.push_back(File(n));
  return v;
}

// FileList is counted from 1, so the copy starts there and includes FileCount itself.
std::vector<std::string> Listed() {
  std::vector<std::string> v;
  for (int i = 1; i <= FileCount; ++i) v.push_back(FileList[i]);
  return v;
}

class FileChooserTest : public ::testing::Test {
 protected:
  // The three search functions go into DEV_TABLE after StartFakeView, so nothing it sets there can
  // replace them. The lists are file-wide and must be reset here, or entries of an earlier test
  // would show up.
  void SetUp() override {
    StartFakeView();
    DEV_TABLE.findFirst = first;
    DEV_TABLE.findNext = next;
    DEV_TABLE.foundName = foundName;
    filesFound.clear();
    dirsFound = {{"", ".", 16, "."}, {".", ".", 16, ".."}};
    searching = nullptr;
    ListDirectories = 0;
    // The chooser can change the directory of the whole process; TearDown puts it back for the
    // tests that follow.
    saved = fs::current_path();
  }
  void TearDown() override { fs::current_path(saved); }

  // The keys are queued before the call because the chooser reads them while it runs. The name
  // starts as "untouched", so an empty result proves that the chooser cleared it.
  std::string Choose(int16_t wide, std::initializer_list<uint8_t> keys) {
    Keys(keys);
    std::string name = "untouched";
    FileChooser(wide, "*.RMA", name);
    return name;
  }
  fs::path saved;
};

// E is the zero byte that leads an extended key: a bracket move is the two bytes E, Right, while
// Tab, Enter and Esc are single bytes.
constexpr uint8_t E = 0, Up = 72, Down = 80, Left = 75, Right = 77, Tab = 9, Enter = 13,
                  Esc = 27;

// Byte order puts digits first, then capitals, then small letters: '1' is 49, 'Z' 90 and 'b' 98,
// so "b" comes after "ZETA" while "Beta" stays before it.
TEST_F(FileChooserTest, NamesAreSortedByByteValue) {
  filesFound = Files({"ZETA.RMA", "ALPHA.RMA", "b.rma", "Beta.RMA", "10.RMA"});
  // Cyrillic names (bytes of 128 and above) come after every Latin one.
  filesFound.insert(filesFound.begin(), File(std::string("РАМА"_cp) + ".RMA"));
  ReadDirectory("*.RMA");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"10", "ALPHA", "Beta", "ZETA", "b",
                                                std::string("РАМА"_cp)}));
  EXPECT_EQ(FileExtension, ".RMA");
  // The full names are sorted together with the listed ones, so one index serves both arrays; the
  // small letters of the real name survive.
  EXPECT_EQ(FileFullName[5], "b.rma");
  // Six names were found, and the place behind the last one must be empty.
  EXPECT_TRUE(FileList[7].empty());
  EXPECT_EQ(lastMask, "*.RMA");
}

// NOTES is dropped for its attribute 32, and "." is dropped although it is a directory. The parent
// is listed as "..", joined from name "." and ext ".".
TEST_F(FileChooserTest, OnlyDirectoriesAreListedInDirectoryModeAndTheParentComesFirst) {
  dirsFound = {Dir("DOCS"), {"", ".", 16, "."}, {"NOTES", ".TXT", 32, "NOTES.TXT"},
               {".", ".", 16, ".."},  Dir("0LD"),  Dir("_tmp")};
  ListDirectories = 1;
  ReadDirectory("*.RMA");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"..", "0LD", "DOCS", "_tmp"}));
  EXPECT_EQ(FileFullName[1], "..");
}

// The search hands over F105 down to F001, so the first hundred are F105 to F006. Sorting comes
// after the cut, which is why F006 leads and F001 to F005 are missing.
TEST_F(FileChooserTest, AtMostTheFirstHundredFoundAreListedSorted) {
  for (int i = 105; i >= 1; --i) {
    char n[16];
    std::snprintf(n, sizeof n, "F%03d.RMA", i);
    filesFound.push_back(File(n));
  }
  ReadDirectory("*.RMA");
  ASSERT_EQ(FileCount, 100);
  EXPECT_EQ(FileList[1], "F006");
  EXPECT_EQ(FileList[100], "F105");
  EXPECT_EQ(FileListCut, 1);
  // Exactly a hundred is a full list, not a cut one.
  filesFound.resize(100);
  ReadDirectory("*.RMA");
  EXPECT_EQ(FileCount, 100);
  EXPECT_EQ(FileListCut, 0);
  // Only directories count in directory mode.
  dirsFound = {{".", ".", 16, ".."}};
  for (int i = 0; i < 99; ++i) dirsFound.push_back(Dir("D" + std::to_string(100 + i)));
  // The parent and 99 directories make exactly 100; this file is entry 101 but must neither take a
  // place nor set the cut mark.
  dirsFound.push_back(File("LAST.RMA"));
  ListDirectories = 1;
  ReadDirectory("*.RMA");
  EXPECT_EQ(FileCount, 100);
  EXPECT_EQ(FileListCut, 0);
}

// B.RMA is found after the nameless entry and so is not listed. In directory mode the "." entry
// also has an empty name, yet reading goes on past it.
TEST_F(FileChooserTest, AnEmptyFileNameEndsTheReading) {
  filesFound = {File("A.RMA"), {"", ".RMA", 0, ".RMA"}, File("B.RMA")};
  ReadDirectory("*.RMA");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"A"}));
}

// Both long names are listed as "longname", so the tie is settled by the real names: '2' sorts
// before 'o'. Capital 'S' puts SHORT ahead of both.
TEST_F(FileChooserTest, LongNamesAreListedCutButChosenWhole) {
  filesFound = Files({"longname_of_scheme.rma", "longname_2.RMA", "SHORT.RMA"});
  ReadDirectory("*.RMA");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"SHORT", "longname", "longname"}));
  // Equal listed names keep the order of the real names.
  EXPECT_EQ(FileFullName[2], "longname_2.RMA");
  // Two moves right reach the third entry. The name comes back without its extension, and
  // ChosenFile holds it with the extension.
  EXPECT_EQ(Choose(0, {E, Right, E, Right, Enter}), "longname_of_scheme");
  EXPECT_EQ(ChosenFile, "longname_of_scheme.rma");
  EXPECT_EQ(Choose(0, {Enter}), "SHORT");
  EXPECT_EQ(ChosenFile, "SHORT.RMA");
}

struct MoveCase {
  const char* name;
  int files;
  int16_t wide;
  std::vector<uint8_t> keys;
  std::string chosen;  // "" for an empty place or Esc
};

class FileChooserMoves : public FileChooserTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(FileChooserMoves, BracketsPickTheEntryUnderThem) {
  const MoveCase& c = GetParam();
  // Two-digit numbers make byte order equal to number order, so the number in a chosen name is its
  // place in the list.
  for (int i = 1; i <= c.files; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "S%02d.RMA", i);
    filesFound.push_back(File(n));
  }
  // The keys are passed one byte at a time, which relies on Keys adding to its queue instead of
  // replacing it.
  for (uint8_t k : c.keys) Keys({k});
  std::string name = "untouched";
  FileChooser(c.wide, "*.RMA", name);
  EXPECT_EQ(name, c.chosen);
  EXPECT_EQ(ChosenFile, c.chosen.empty() ? "" : c.chosen + ".RMA");
}

// The narrow form has eight columns, so Down and Right give place 8 + 2 = 10. The wide form has
// two, so row r starts at 2r - 1: three Downs reach row 4, S07; seven stop at row 6, where Right
// gives S12; four Downs and three Ups end in row 2, S03.
INSTANTIATE_TEST_SUITE_P(
    Table, FileChooserMoves,
    ::testing::Values(
        MoveCase{"FirstEntry", 5, 0, {Enter}, "S01"},
        MoveCase{"ThirdColumn", 5, 0, {E, Right, E, Right, Enter}, "S03"},
        MoveCase{"LeftStopsAtTheFirstColumn", 5, 0, {E, Left, E, Right, E, Left, E, Left, Enter},
                 "S01"},
        MoveCase{"RightStopsAtTheLastColumn", 9, 0,
                 {E, Right, E, Right, E, Right, E, Right, E, Right, E, Right, E, Right, E, Right,
                  E, Right, Enter},
                 "S08"},
        // Five files need one row; Down still reaches the empty second and third rows.
        MoveCase{"EmptyPlaceGivesNothing", 5, 0, {E, Down, E, Down, Enter}, ""},
        MoveCase{"DownStopsAtTheThirdVisibleRow", 5, 0, {E, Down, E, Down, E, Down, E, Up, E, Up,
                                                         E, Up, Enter},
                 "S01"},
        MoveCase{"SecondRowNarrow", 12, 0, {E, Down, E, Right, Enter}, "S10"},
        // Twelve files in the wide form: six rows of two, three visible.
        MoveCase{"WideScrollsByOneRow", 12, 1, {E, Down, E, Down, E, Down, Enter}, "S07"},
        MoveCase{"WideStopsAtTheLastRow", 12, 1,
                 {E, Down, E, Down, E, Down, E, Down, E, Down, E, Down, E, Down, E, Right, Enter},
                 "S12"},
        MoveCase{"WideScrollsBackUp", 12, 1,
                 {E, Down, E, Down, E, Down, E, Down, E, Up, E, Up, E, Up, Enter}, "S03"},
        MoveCase{"TabTwiceReturnsToTheFiles", 5, 0, {Tab, Tab, E, Right, Enter}, "S02"},
        MoveCase{"EscGivesNothing", 5, 0, {E, Right, Esc}, ""},
        MoveCase{"OtherKeysAreIgnored", 5, 0, {'A', ' ', '[', E, Right, Enter}, "S02"},
        MoveCase{"NoFilesAtAll", 0, 1, {Enter}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// These tests need real directories and files on disk, while the lists shown still come from the
// fake search.
class FileChooserDirs : public FileChooserTest {
 protected:
  void SetUp() override {
    FileChooserTest::SetUp();
    // The process number keeps test runs going on at the same time apart; remove_all clears
    // leftovers of an earlier run with the same number.
    root = fs::temp_directory_path() / ("kalvora-chooser-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "a_long_directory_name");
    fs::current_path(root);
  }
  // The base class leaves the directory first; otherwise the process would be standing in a
  // directory that is being removed.
  void TearDown() override {
    FileChooserTest::TearDown();
    fs::remove_all(root);
  }
  fs::path root;
};

// The listed name is cut to eight characters, so the change succeeds only with the full name. The
// fake lists stay the same afterwards, and only the current path shows that the change took place.
TEST_F(FileChooserDirs, EnterOnADirectoryChangesIntoIt) {
  dirsFound = {{".", ".", 16, ".."}, Dir("a_long_directory_name")};
  filesFound = Files({"IN.RMA"});
  // TAB to the directories, Right to the long name, Enter; TAB back, pick the file.
  EXPECT_EQ(Choose(0, {Tab, E, Right, Enter, Tab, Enter}), "IN");
  EXPECT_EQ(fs::current_path(), root / "a_long_directory_name");
}

TEST_F(FileChooserDirs, AFailedDirectoryChangeKeepsTheChooserOpen) {
  dirsFound = {{".", ".", 16, ".."}, Dir("GONE")};
  // Enter on the empty place, then on a directory that is not there (a key
  // for its message), then Esc.
  EXPECT_EQ(Choose(0, {Tab, E, Down, Enter, E, Right, Enter, ' ', Esc}), "");
  EXPECT_EQ(fs::current_path(), root);
}

TEST_F(FileChooserDirs, FirstLinesOfTheWideForm) {
  std::ofstream(root / "crlf.rma", std::ios::binary) << "Frame title\r\nrest\r\n";
  std::ofstream(root / "lf.rma", std::ios::binary) << "Plain\nrest";
  std::ofstream(root / "long.rma", std::ios::binary) << std::string(50, 'x') << "\r\n";
  std::ofstream(root / "empty.rma", std::ios::binary);
  // Opening a pipe that has no writer normally blocks, so a plain open for reading would hang the
  // test here. The expected answer is an empty line.
  ASSERT_EQ(::mkfifo((root / "pipe.rma").c_str(), 0600), 0);
  struct Case {
    const char* file;
    std::string line;
  };
  // Line ends are dropped in both styles, and a line of 50 characters is cut to 34. Whatever
  // cannot be read as an ordinary file gives an empty line, not an error.
  const Case cases[] = {{"crlf.rma", "Frame title"}, {"lf.rma", "Plain"},
                        {"long.rma", std::string(34, 'x')}, {"empty.rma", ""},
                        {"missing.rma", ""}, {"a_long_directory_name", ""},
                        {"pipe.rma", ""}};
  for (const Case& c : cases) EXPECT_EQ(FileFirstLine(c.file), c.line) << c.file;
}

// Compares stroke counts instead of pictures: the narrow form gives the count without titles.
TEST_F(FileChooserDirs, TheWideFormDrawsTheFirstLinesOfReadableFilesOnly) {
  std::ofstream(root / "A.RMA", std::ios::binary) << "Title of A\r\n";
  filesFound = {File("A.RMA"), File("B.RMA")};  // B is not there
  ReadDirectory("*.RMA");
  int16_t rows = 0;
  strokes = 0;
  ShowFileList(0, 1, rows);
  const int narrow = strokes;
  EXPECT_EQ(rows, 1);
  strokes = 0;
  ShowFileList(1, 1, rows);
  EXPECT_EQ(rows, 1);
  EXPECT_GT(strokes, narrow) << "the title of A is drawn";
  // A is removed after the list was read, and the redraw gets shorter. So the titles are read at
  // each drawing, not kept from ReadDirectory.
  fs::remove(root / "A.RMA");
  const int withTitle = strokes;
  strokes = 0;
  ShowFileList(1, 1, rows);
  EXPECT_LT(strokes, withTitle);
}

}  // namespace
