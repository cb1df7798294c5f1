/*
 * Runs two dialogs on the shared session: one saves the scheme as a picture for a report, the
 * other edits the names of its units. For the picture, a typed name settles the format, the
 * switches of the window settle which diagrams are drawn, and the whole file is built in memory
 * before anything goes to disk. Each way out of the picture dialog leaves one message on the
 * status line and waits for a key.
 */
#include "frameplan/app/report_picture_menu.h"

#include <string>

#include "frameplan/app/safe_file.h"
#include "frameplan/app/session.h"
#include "frameplan/common/cp866.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/kernel/menus.h"
#include "frameplan/kernel/stroke_font.h"
#include "frameplan/report/report_plot.h"
#include "frameplan/view/view_windows.h"

namespace {

std::string S(std::string_view v) { return std::string(v); }

// The last picture's name, offered again.
std::string pictureName;

// When the first read gives 0 a second code is read as well, so that it is not left over for the
// next prompt.
void showAndWait(const std::string& text) {
  StatusLine(0, text);
  if (DEV_READCMD() == 0) DEV_READKEY();
}

// Trims spaces at both ends and cuts the rest to kMaxUnitLength; a name of spaces alone becomes
// empty.
std::string unitName(std::string text) {
  const auto b = text.find_first_not_of(' ');
  const auto e = text.find_last_not_of(' ');
  text = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
  if (text.size() > kMaxUnitLength) text.resize(kMaxUnitLength);
  return text;
}

}  // namespace

void reportPictureStep() {
  InputText(S("Рисунок для отчета (.svg или .png) : "_cp), pictureName);
  if (pictureName.empty() || pictureName.back() == '/') {
    showAndWait(S("Не задано имя файла; рисунок не записан"_cp));
    return;
  }
  std::string target = pictureName;
  bool svg = true;
  // A name without a known ending gets .svg added, so "frame.txt" is written as "frame.txt.svg".
  // The ending goes onto the copy, and the next prompt offers the name as it was typed.
  if (!plotKindOf(target, svg)) {
    target += ".svg";
    svg = true;
  }
  // The diagrams the window shows, of the case it shows.
  PlotOptions o;
  o.axial = session.display.showAxialDiagram > 0;
  o.shear = session.display.showShearDiagram > 0;
  o.moment = session.display.showMomentDiagram > 0;
  o.deformed = false;
  o.loadCase = session.display.currentLoadCase;
  // A case number outside 1 to caseCount() falls back to case 1.
  if (o.loadCase < 1 || o.loadCase > session.scheme.caseCount()) o.loadCase = 1;
  const bool solved = session.results.state == ResultsState::solved;
  std::string bytes, error;
  // Only the PNG branch can report failure; it then returns before any file is written.
  if (svg) {
    bytes = plotSvg(session.scheme, session.results, o, solved);
  } else if (!plotPng(session.scheme, session.results, o, solved, bytes, error)) {
    showAndWait(S("Рисунок не записан: "_cp) + cp866::fromUtf8(error));
    return;
  }
  // The name is typed in CP866 and the file routine is given UTF-8; 0 means the file was written.
  const int err = writeFileSafely(cp866::toUtf8(target), bytes);
  if (err != 0) {
    showAndWait(S("Файл "_cp) + target + S(" не записан: "_cp) + cp866::fromUtf8(fileErrorText(err)));
    return;
  }
  showAndWait(S("Рисунок записан в файл "_cp) + target);
}

void unitsStep() {
  // The prompts edit copies, so the scheme receives only trimmed and shortened names. Only the
  // names change: no coordinate, load or result is converted.
  std::string force = session.scheme.forceUnit, length = session.scheme.lengthUnit;
  InputText(S("Единица силы (например кН) : "_cp), force);
  InputText(S("Единица длины (например м) : "_cp), length);
  session.scheme.forceUnit = unitName(force);
  session.scheme.lengthUnit = unitName(length);
  Redraw();
}
