#include "frameplan/view/file_chooser.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "frameplan/common/cp866.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/kernel/stroke_font.h"

std::string FileList[FileListCapacity + 1];
std::string FileFullName[FileListCapacity + 1];
int16_t FileCount = 0;
int16_t FileListCut = 0;
int16_t ListDirectories = 0;
std::string FileExtension;
std::string ChosenFile;

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kTab = 9, kEnter = 13, kEsc = 27;
constexpr uint8_t kUp = 72, kDown = 80, kLeft = 75, kRight = 77;
constexpr std::size_t kFirstLineLength = 34;

int16_t columnsOf(int16_t wide) { return wide > 0 ? 2 : 8; }
int16_t columnWidthOf(int16_t wide) {
  return wide > 0 ? static_cast<int16_t>(ScreenWidth / 2) : static_cast<int16_t>(80);
}

void selectStatusArea() { DEV_SETVIEW(0, StatusTop, ScreenWidth, ScreenHeight); }

void text(const std::string& s, int16_t x, int16_t y) {
  DrawText(s.size() > 255 ? s.substr(0, 255) : s, x, y, CharHeight, CharWidth);
}

// A taken entry ends up in its sorted place: the carried name is exchanged
// with every entry it is smaller than. Equal listed names (long names cut to
// the same eight characters) are kept in the order of their real names.
void insertSorted(std::string name, std::string full) {
  ++FileCount;
  for (int16_t i = 1; i < FileCount; ++i) {
    if (name < FileList[i] || (name == FileList[i] && full < FileFullName[i])) {
      std::swap(name, FileList[i]);
      std::swap(full, FileFullName[i]);
    }
  }
  FileList[FileCount] = std::move(name);
  FileFullName[FileCount] = std::move(full);
}

// The real name of the entry just found; the listed name when the device
// has none to give.
std::string foundFullName(const std::string& name, const std::string& ext) {
  std::string full;
  DEV_FOUNDNAME(full);
  if (!full.empty()) return full;
  if (name == "..") return name;
  return ext == "." ? name : name + ext;
}

// Whether the entry just found is listed in the current mode; the name
// becomes ".." for the parent directory.
bool taken(std::string& name, int16_t attributes) {
  if (name.empty()) return false;
  if (ListDirectories != 0 && attributes != 16) return false;
  if (name == ".") name = "..";
  return true;
}

std::string currentDirectoryText() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  if (ec) return "?";
  return cp866::fromUtf8(p.string());
}

}  // namespace

std::string FileFirstLine(const std::string& fileName) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::path(fileName), ec) || ec) return {};
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return {};
  std::string line;
  char c;
  while (line.size() < kFirstLineLength && in.get(c)) {
    if (c == '\r' || c == '\n') break;
    line.push_back(c);
  }
  return line;
}

namespace {

// The real name without its extension: what the caller adds ".RMA" to.
std::string stemOf(const std::string& full) {
  std::size_t dot = full.rfind('.');
  if (dot == std::string::npos || dot == 0) return full;
  return full.substr(0, dot);
}

}  // namespace

void ReadDirectory(const std::string& mask) {
  std::string name, ext;
  int16_t attributes = -1;
  DEV_FINDFIRST(ListDirectories, mask, name, ext, attributes);
  FileExtension = ext.substr(0, 4);
  FileCount = 0;
  FileListCut = 0;
  while (attributes != -1) {
    if (name.empty() && attributes == 0 && ListDirectories == 0) break;
    if (taken(name, attributes)) {
      if (FileCount >= FileListCapacity) {
        FileListCut = 1;
        break;
      }
      insertSorted(name.substr(0, 8), foundFullName(name, ext));
    }
    DEV_FINDNEXT(name, ext, attributes);
  }
  for (int16_t i = static_cast<int16_t>(FileCount + 1); i <= FileListCapacity; ++i) {
    FileList[i].clear();
    FileFullName[i].clear();
  }
}

void ShowFileList(int16_t wide, int16_t topRow, int16_t& rows) {
  const int16_t columns = columnsOf(wide);
  const int16_t colWidth = columnWidthOf(wide);
  rows = static_cast<int16_t>((FileCount + columns - 1) / columns);
  ClearStatusArea();

  std::string count = std::to_string(FileCount);
  if (count.size() < 3) count.insert(0, 3 - count.size(), ' ');
  if (FileListCut != 0) count = std::string("больше "_cp) + count;
  std::string rest = std::string(ListDirectories ? "  Каталогов "_cp : "   Файлов "_cp) + count +
                     std::string(" Стрелки,Enter-Выбор, TAB-"_cp) +
                     std::string(ListDirectories ? "файлы"_cp : "каталоги"_cp);
  // A deep directory is shown by its tail so that the counts stay visible.
  std::string dir = currentDirectoryText();
  int room = (ScreenWidth - 90) / (CharWidth > 0 ? CharWidth : 1) - static_cast<int>(rest.size());
  if (static_cast<int>(dir.size()) > room && room > 6)
    dir = "..." + dir.substr(dir.size() - static_cast<std::size_t>(room - 3));
  text(dir + rest, 90, LineHeight);

  const int16_t last = static_cast<int16_t>(topRow + 2 < rows ? topRow + 2 : rows);
  for (int16_t i = topRow; i <= last; ++i) {
    int16_t y = static_cast<int16_t>((i - topRow) * (LineHeight + 1) + 2 * LineHeight + 1);
    for (int16_t j = 1; j <= columns; ++j) {
      int f = (i - 1) * columns + j;
      if (f < 1 || f > FileCount) continue;
      text(FileList[f], static_cast<int16_t>((j - 1) * colWidth + 10), y);
      if (wide > 0 && ListDirectories == 0) {
        std::string line = FileFirstLine(FileFullName[f]);
        if (!line.empty()) text(line, static_cast<int16_t>(CharWidth * 11 + (j - 1) * colWidth), y);
      }
    }
  }
}

void FileChooser(int16_t wide, const std::string& mask, std::string& name) {
  ListDirectories = 0;
  ChosenFile.clear();
  const int16_t columns = columnsOf(wide);

  for (;;) {  // (re)read the list: at start, after TAB and after a directory change
    ClearStatusArea();
    ReadDirectory(mask);
    int16_t topRow = 1, rows = 0;
    ShowFileList(wide, topRow, rows);
    int16_t b = 1, r = 1;

    bool reread = false;
    while (!reread) {
      // The brackets round the chosen name, placed with the metrics of the
      // moment (a repaint during the wait may have changed them).
      auto brackets = [&](int16_t colour) {
        const int16_t colWidth = columnWidthOf(wide);
        const int16_t y = static_cast<int16_t>((r - topRow) * (LineHeight + 1) + 2 * LineHeight);
        const int16_t lx = static_cast<int16_t>((b - 1) * colWidth);
        const int16_t rx = static_cast<int16_t>(CharWidth * 10 + (b - 1) * colWidth);
        selectStatusArea();
        DEV_SETCOLOR(colour);
        text("[", lx, y);
        text("]", rx, y);
      };
      brackets(TextColour);
      uint8_t key;
      {
        // A repaint during the wait shows the list and the brackets again.
        RepaintLayer shown([&] {
          ShowFileList(wide, topRow, rows);
          brackets(TextColour);
        });
        key = DEV_READCMD();
      }
      brackets(PanelColour);
      DEV_SETCOLOR(TextColour);

      if (key == 0) {
        uint8_t scan = DEV_READKEY();
        if (scan == kLeft) {
          if (b > 1) --b;
        } else if (scan == kRight) {
          if (b < columns) ++b;
        } else if (scan == kUp) {
          if (r > topRow) {
            --r;
          } else if (topRow > 1) {
            --topRow;
            ShowFileList(wide, topRow, rows);
            r = topRow;
          }
        } else if (scan == kDown) {
          if (r < topRow + 2) {
            ++r;
          } else if (r < rows) {
            ++topRow;
            ShowFileList(wide, topRow, rows);
            r = static_cast<int16_t>(topRow + 2);
          }
        }
      } else if (key == kTab) {
        ListDirectories = static_cast<int16_t>(1 - ListDirectories);
        reread = true;
      } else if (key == kEsc) {
        name.clear();
        SelectViewInterior();
        return;
      } else if (key == kEnter) {
        int f = b + (r - 1) * columns;
        bool valid = f >= 1 && f <= FileCount;
        if (ListDirectories == 0) {
          if (valid) {
            ChosenFile = FileFullName[f];
            name = stemOf(FileFullName[f]);
          } else {
            name.clear();
          }
          SelectViewInterior();
          return;
        }
        // Directory mode: an empty place changes nothing; a directory that
        // cannot be entered is reported and the list stays.
        if (valid) {
          std::error_code ec;
          fs::current_path(fs::path(FileFullName[f]), ec);
          if (ec) {
            ClearStatusArea();
            text(std::string("Нельзя перейти в каталог "_cp) + FileList[f], 1, LineHeight);
            DEV_READCMD();
          }
        }
        reread = true;
      }
    }
  }
}
