#include "frameplan/app/file_menu.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "frameplan/app/report_picture_menu.h"
#include "frameplan/app/results_display.h"
#include "frameplan/app/safe_file.h"
#include "frameplan/app/scheme_drawing.h"
#include "frameplan/app/session.h"
#include "frameplan/common/cp866.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/figures/readers.h"
#include "frameplan/figures/scheme_figures.h"
#include "frameplan/files/scheme_file.h"
#include "frameplan/kernel/menus.h"
#include "frameplan/kernel/stroke_font.h"
#include "frameplan/view/file_chooser.h"
#include "frameplan/view/view_transform.h"
#include "frameplan/view/view_windows.h"

std::string schemeFileName;
int16_t plotterPen = 9;
float plotterMarkSize = 1.0f;

namespace {

std::string S(std::string_view v) { return std::string(v); }

// Messages on the status line are CP866, so the UTF-8 system text is converted before it is joined
// to them.
std::string systemReason(int err) { return cp866::fromUtf8(fileErrorText(err)); }

// The system's reason for a failed write, as program text; empty for 0.
std::string reasonOf(int err) { return err == 0 ? std::string() : systemReason(err); }

std::string schemeContent(const std::string& fileTitle) {
  std::ostringstream out(std::ios::binary);
  writeScheme(out, fileTitle, session.scheme, session.results);
  return out.str();
}

// The scheme as it was last saved, loaded or set up at start-up.
Scheme savedScheme;

// ---- plotter ---------------------------------------------------------------

// The whole plotter file: header, the scheme's figures, the end line.
std::string plotterContent(const std::string& header) {
  std::string content = header + "\r\n";
  settleDisplayScales();
  DisplayList list;
  schemeFigure(list, session.scheme, shownValues(), session.display);
  PlotterOutput out;
  out.project = ViewProject;
  out.pointLine = plotterPointLine;
  out.pen = &plotterPen;
  out.markSize = plotterMarkSize;
  writePlotterLines(list, out, content);
  content += " 0.0 0.0 -1\r\n";
  return content;
}

// ---- menu steps --------------------------------------------------------------

// A whole key: an extended key's scan code is not left for the next wait.
uint8_t waitWholeKey() {
  const uint8_t key = DEV_READCMD();
  if (key == 0) DEV_READKEY();
  return key;
}

// Names are typed and shown in CP866; the file system's names are UTF-8, so
// that a Cyrillic name is the same name in the chooser, the shell and here.
std::string systemName(const std::string& typed) { return cp866::toUtf8(typed); }

void reportAndWait(const std::string& text) {
  StatusLine(0, text);
  waitWholeKey();
}

// The save dialogue; true when the scheme was written.
bool saveStep() {
  InputText(S("Вывод в файл : "_cp), schemeFileName);
  // A directory alone ("sub/") names no file: it would become a hidden ".RMA".
  if (schemeFileName.empty() || schemeFileName.back() == '/') {
    reportAndWait(S("Не задано имя файла; схема не записана"_cp));
    return false;
  }
  SafeFile f;
  std::string reason = reasonOf(safeCreate(f, systemName(schemeFileName) + ".RMA"));
  if (reason.empty()) {
    std::string fileTitle = session.scheme.title;
    InputText(S("Заголовок файла : "_cp), fileTitle);
    reason = reasonOf(safeFinish(f, schemeContent(fileTitle)));
  }
  if (!reason.empty()) {
    reportAndWait(S("Файл "_cp) + schemeFileName + ".RMA" + S(" не записан: "_cp) + reason);
    return false;
  }
  noteSchemeSaved();
  // Said in the title line of the menu shown next, until the next key.
  MenuNote = S("Записано: "_cp) + schemeFileName + ".RMA";
  return true;
}

// Reads a scheme file into the model; 1 when it cannot be opened, 2 when it
// is malformed (the model is then unchanged and message says why).
int loadPath(const std::string& path, std::string& message) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 1;
  SchemeRead r = readScheme(in);
  if (r.ok) {
    // The file's values stand now, without an analysis behind them.
    session.scheme = std::move(r.scheme);
    session.results = std::move(r.results);
    session.display.currentLoadCase = 1;
    session.view = ResultsView{};
    noteSchemeSaved();
    return 0;
  }
  message = S("строка "_cp) + std::to_string(r.line) + ": " + r.message;
  return 2;
}

void loadStep() {
  std::string name;
  FileChooser(1, "*.RMA", name);
  // The chooser gives the file system's name; the name is kept as typed text.
  schemeFileName = cp866::fromUtf8(name);
  if (name.empty()) return;
  // The path stays in the file system's encoding for opening and is converted to CP866 only for
  // the message below.
  const std::string path = ChosenFile.empty() ? name + ".RMA" : ChosenFile;
  std::string message;
  const int r = loadPath(path, message);
  if (r == 1) return;
  if (r == 2) reportAndWait(S("Файл "_cp) + cp866::fromUtf8(path) + S(" не прочитан, "_cp) + message);
  // Scales are recomputed only for a newly loaded scheme; after a malformed file the old scheme is
  // redrawn with its present ones.
  if (r == 0) applyAutomaticScales();
  Redraw();
}

void plotterStep() {
  std::string name;
  InputText(S("Вывод файла для графопостроителя (.UGF) : "_cp), name);
  name = plotterFileName(name);
  if (name.empty() || name.back() == '/') {
    reportAndWait(S("Не задано имя файла; файл не записан"_cp));
    return;
  }
  const std::string target = name + ".UGF";
  SafeFile f;
  std::string reason = reasonOf(safeCreate(f, systemName(target)));
  if (reason.empty()) {
    std::string header = S("   X   Y  PeNo "_cp) + session.scheme.title;
    InputText(S("Заголовок файла : "_cp), header);
    reason = reasonOf(safeFinish(f, plotterContent(header)));
  }
  if (!reason.empty()) reportAndWait(S("Файл "_cp) + target + S(" не записан: "_cp) + reason);
}

// The exit question; true when the program is to end.
bool exitStep(uint8_t& key) {
  StatusLine(0, S("1 - Записать схему в файл, 0 - Выход без записи"_cp));
  const uint8_t answer = waitWholeKey();
  // Only this answer ends the program. After '1' the result is false whether or not the save
  // succeeded, so the user returns to the menu and can see to a failed save.
  if (answer == '0') {
    key = '~';
    return true;
  }
  if (answer == '1') saveStep();
  return false;
}

}  // namespace

void plotterStart() {
  plotterPen = 9;
  plotterMarkSize = 1.0f;
}

// The line end is left to the caller; plotPoint adds it.
std::string plotterPointLine(float x, float y, int16_t pen) {
  return fixedText(x, 5, 2) + " " + fixedText(y, 5, 2) + " " + std::to_string(pen);
}

std::string saveSchemeFile(const std::string& name, const std::string& fileTitle) {
  std::string reason = reasonOf(writeFileSafely(name + ".RMA", schemeContent(fileTitle)));
  if (reason.empty()) noteSchemeSaved();
  return reason;
}

bool saveSchemeDialogue() { return saveStep(); }

std::string currentSchemeText() { return schemeContent(session.scheme.title); }

void noteSchemeSaved() { savedScheme = session.scheme; }

// By value, not by its printed text: an edit smaller than the report's
// decimals is a change too.
bool schemeChangedSinceSaved() { return !(session.scheme == savedScheme); }

int loadSchemeFile(const std::string& name, std::string& message) {
  return loadPath(name + ".RMA", message);
}

bool loadStartupScheme(const std::string& argument) {
  // NAME.RMA or NAME; the name offered by the save is the one without it.
  std::string name = argument, path = argument;
  const auto rma = [](const std::string& n) {
    return n.size() > 4 && (n.compare(n.size() - 4, 4, ".RMA") == 0 || n.compare(n.size() - 4, 4, ".rma") == 0);
  };
  if (rma(name))
    name.erase(name.size() - 4);
  else
    path += ".RMA";
  std::string message;
  const int r = loadPath(path, message);
  if (r == 1) return false;  // no such file: a parameter like any other
  if (r != 0) {
    reportAndWait(S("Файл "_cp) + cp866::fromUtf8(path) + S(" не прочитан, "_cp) + message);
    return false;
  }
  schemeFileName = cp866::fromUtf8(name);
  applyAutomaticScales();
  return true;
}

// "out/longfilename" has its slash at 3, so start is 4 and the result is "out/longfile". A name
// ending in a slash comes back unchanged, which lets plotterStep recognise it as naming no file.
std::string plotterFileName(const std::string& typed) {
  const auto slash = typed.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return typed.substr(0, start) + typed.substr(start, 8);
}

// The drawing starts with whatever pen is current, since plotterContent does not reset it.
std::string writePlotterFile(const std::string& name, const std::string& header) {
  const std::string cut = plotterFileName(name);
  return reasonOf(writeFileSafely(cut + ".UGF", plotterContent(header)));
}

void fileMenu(uint8_t& key) {
  if (key == 26 && exitStep(key)) return;
  for (;;) {
    MenuSetItem(0, S("Ввод/вывод"_cp));
    MenuSetItem(1, S("Вывод в файл"_cp));
    MenuSetItem(2, S("Ввод из файла"_cp));
    MenuSetItem(3, S("Выход"_cp));
    MenuSetItem(4, S("Графопостроитель"_cp));
    MenuSetItem(5, S("Рисунок для отчета"_cp));
    MenuSetItem(6, S("Единицы измерения"_cp));
    Menu(6, key);
    switch (key) {
      case '1': saveStep(); break;
      case '2': loadStep(); break;
      case '3':
        if (exitStep(key)) return;
        break;
      case '4': plotterStep(); break;
      case '5': reportPictureStep(); break;
      case '6': unitsStep(); break;
      case 27: case '[': case ']': case 13: return;
      default: break;
    }
  }
}
