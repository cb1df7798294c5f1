#include "frameplan/app/main_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "frameplan/report/notice_text.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/app/edit_history.h"
#include "frameplan/app/file_menu.h"
#include "frameplan/app/load_cases.h"
#include "frameplan/app/results_display.h"
#include "frameplan/app/safe_file.h"
#include "frameplan/app/scheme_drawing.h"
#include "frameplan/app/scheme_input.h"
#include "frameplan/common/cp866.h"
#include "frameplan/device/backend.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/device/window_shell.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/kernel/menus.h"
#include "frameplan/kernel/stroke_font.h"
#include "frameplan/app/session.h"
#include "frameplan/files/scheme_file.h"
#include "frameplan/view/cursor_grid.h"
#include "frameplan/view/point_input.h"
#include "frameplan/view/view_transform.h"
#include "frameplan/view/view_windows.h"

// The product name in block letters; every non-blank is one filled cell.
const char* const BannerArt[9] = {
    "      ##     ##             ###",
    "      ##    ##               ##",
    "      ##   ##     ######     ##    ##    ##   ######   ## ####    ######",
    "      ##  ##           ##    ##    ##    ##  ##    ##  ###   ##        ##",
    "      #####       #######    ##     ##  ##   ##    ##  ##         #######",
    "      ##  ##     ##    ##    ##     ##  ##   ##    ##  ##        ##    ##",
    "      ##   ##    ##    ##    ##      ####    ##    ##  ##        ##    ##",
    "      ##    ##   ##   ###    ##      ####    ##    ##  ##        ##   ###",
    "      ##     ##   ##### ##  ####      ##      ######   ##         ##### ##",
};

namespace {

std::string S(std::string_view v) { return std::string(v); }

constexpr std::string_view kHelp[22] = {
    "           Выход из пpогpаммы: Нажать Ctrl-Z, а затем - цифpу 0."_cp,
    "           1,2,...9 - выбоp пунктов меню. Ctrl-U/Ctrl-Y - отмена/возврат правки"_cp,
    " ], Enter, пpавая кнопка мыши - завеpшение (завеpшение опеpации или выбоpа, "_cp,
    "           подтвеpждение вводимого значения числа или выход в пpедыдущее меню)."_cp,
    " [, Esc -  отказ (отказ от опеpации, отказ от выбpанного объекта, отказ от "_cp,
    "           ввода числа или выход в пpедыдущее меню)."_cp,
    " Стpелки, Ctrl-стрелки - смещение и поворот изобpажения,     R - пеpеpисовать,"_cp,
    " PgUp - увеличение масштаба,            PgDn - уменьшение масштаба,"_cp,
    " Ctrl-V - запомнить текущий масштаб,    V - веpнуться к запомненному масштабу,"_cp,
    " B - максимизация изобpажения (наpисовать в максимально возможном масштабе, "_cp,
    "     в котоpом изобpажение полностью помещается на экpане)."_cp,
    " Z - выбоp куpсоpом окна (пpямоугольной области),пpоpисовка его во весь экpан,"_cp,
    " Shift-2 - вывод в два окна, TAB-переход из окна в окно, X-задание шага сетки."_cp,
    "                               Выбоp куpсоpом"_cp,
    "           Стpелки - смещение куpсоpа,   X - задание шага курсора,"_cp,
    "          \"+\", \"-\" - изменение шага куpсоpа на одно нажатие стpелки, "_cp,
    " Пpобел, левая кнопка мыши - центp куpсоpа, E - ближайший к куpсоpу узел сетки,"_cp,
    "       K - ввести кооpдинаты,  D - задать смещение от пpедыдущей точки,"_cp,
    " P - выбpать точку,  L - пpямую,  A - дугу окpужности,  M - многозвенную линию,"_cp,
    " C - ближайший объект любого типа  (ближний к куpсоpу конец),"_cp,
    " T - текст, U - узел многозвенной линии."_cp,
    "           ; - убрать окраску кнопок."_cp,
};

constexpr std::string_view kProgramTitle = "Расчет плоской рамы методом конечных элементов"_cp;

// Banner text rows, counted from 1; rows 6..14 are the block letters.
std::string bannerRow(int k) {
  switch (k) {
    case 17: return S("                    СИСТЕМА АВТОМАТИЗИРОВАННОГО ПРОЕКТИРОВАНИЯ"_cp);
    case 18: {
      const std::size_t pad = 13 + (55 - kProgramTitle.size()) / 2;
      return std::string(pad, ' ') + S(kProgramTitle);
    }
    case 19:
      return S("    ░░░░░░░░░                     Версия "_cp) + fixedText(2.1, 3, 1) +
             S("                        ░░░░░░░░░"_cp);
    case 21:
      return S("    ░░░░░░░░░                    Кострома "_cp) + intText(2002, 4) +
             S("г.                    ░░░░░░░░░"_cp);
    default: return {};
  }
}

int16_t roundPixels(double v) { return static_cast<int16_t>(std::nearbyint(v)); }

// A key wait takes a whole key: an extended key is a 0 and its scan code, and
// a scan code left behind would be taken as the answer to the next wait.
uint8_t waitWholeKey() {
  const uint8_t key = DEV_READCMD();
  if (key == 0) DEV_READKEY();
  return key;
}

void analysisStatus(int16_t line, const std::string& text) { StatusLine(line, text); }
uint8_t analysisWaitKey() { return waitWholeKey(); }
void analysisPoll() {
  uint8_t key = 0;
  PollCommandKey(key);
}

void removeStoreAtExit() { destroyStore(); }

// The analysis command: the scheme of the session analysed for the load
// case shown, its notices on the status lines with a key wait each.
void analyseSession() {
  StatusHooks hooks;
  hooks.statusLine = analysisStatus;
  hooks.waitKey = analysisWaitKey;
  hooks.pollKeys = analysisPoll;
  AnalysisOptions options;
  options.loadCase = session.display.currentLoadCase;
  options.allCases = true;  // every case with one elimination; the current one is shown
  Analysis a = analyseWithStatus(session.scheme, options, hooks);
  // An element without a material has material 1 from its first analysis
  // on, as the saved file then shows.
  if (a.results.diagnostics.outcome != AnalysisOutcome::schemeError) settleMaterials(session.scheme);
  takeResults(session.results, std::move(a.results));
}

// ---- recovery after a hang-up, SIGTERM, SIGINT or a lost window system ----------

// The directory the program started in: the recovery file goes there even
// after the file chooser has changed the current directory.
std::string startDirectory;

std::string recoveryName(int n) { return n == 0 ? "RECOVER.RMA" : "RECOVER" + std::to_string(n) + ".RMA"; }

// The second place for a recovery file, when the start directory takes
// none: $XDG_STATE_HOME/kalvora, else ~/.local/state/kalvora (empty when
// neither can be named).
std::string stateDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/kalvora";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/kalvora";
  return {};
}

// Makes the directory and those above it that are missing (private to the user).
bool makeDirectories(const std::string& dir) {
  for (std::size_t at = 1; at <= dir.size(); ++at) {
    if (at < dir.size() && dir[at] != '/') continue;
    const std::string part = dir.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The first free recovery name in `dir`, written with the text: 0 or the
// error of the last try (`path` names it).
int writeRecoveryIn(const std::string& dir, const std::string& text, std::string& path) {
  int err = EEXIST;
  for (int n = 0; n < 1000 && err == EEXIST; ++n) {
    path = dir + "/" + recoveryName(n);
    err = writeNewFile(path, text);
  }
  return err;
}

// A scheme changed since it was last saved or loaded is written to a
// recovery file: in the start directory, else in the state directory.
void writeRecovery() {
  if (!schemeChangedSinceSaved()) return;
  const std::string text = currentSchemeText();
  const std::string dir = startDirectory.empty() ? std::string(".") : startDirectory;
  std::string path;
  int err = writeRecoveryIn(dir, text, path);
  if (err != 0) {
    const std::string first = path;
    const int firstErr = err;
    const std::string state = stateDirectory();
    if (!state.empty() && makeDirectories(state)) err = writeRecoveryIn(state, text, path);
    if (err != 0 || state.empty()) {
      std::fprintf(stderr, "frameplan: the unsaved scheme could not be written to %s: %s\n",
                   printableName(first).c_str(), std::strerror(firstErr));
      if (!state.empty() && path != first)
        std::fprintf(stderr, "frameplan: nor to %s: %s\n", printableName(path).c_str(),
                     std::strerror(err != 0 ? err : errno));
      return;
    }
  }
  std::fprintf(stderr, "frameplan: the unsaved scheme was written to %s\n", printableName(path).c_str());
}

// Called from the key wait after the signal was noted; the program then
// ends by the signal.
void endedBySignal(int) {
  writeRecovery();
  destroyStore();
  safeRemoveTemporaries();
  std::fflush(stderr);
}

// A window program that ends while its window is open and not by its own
// leave (the X server went away: its library ends the process) saves the
// scheme as a hang-up does.
bool windowProgram = false;
bool leavingOnPurpose = false;
void recoverAtUnplannedExit() {
  if (!windowProgram || leavingOnPurpose || !WND_CREATED) return;
  writeRecovery();
  std::fflush(stderr);
}

// Every recovery file in the start directory and the state directory,
// separated by ", ", empty when there is none.
std::string foundRecoveryFiles() {
  std::string found;
  auto look = [&found](const std::string& dir, bool named) {
    for (int n = 0; n < 1000; ++n) {
      struct stat st {};
      const std::string name = recoveryName(n);
      const std::string path = dir.empty() ? name : dir + "/" + name;
      if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        found += (found.empty() ? "" : ", ") + (named ? path : name);
      } else if (n > 0 && errno == ENOENT) {
        break;
      }
    }
  };
  look("", false);
  if (const std::string state = stateDirectory(); !state.empty()) look(state, true);
  return found;
}

// Ctrl-D: nothing in this program can be taken back object by object.
void lastObjectDeleted() {
  StatusLine(0, S("Последний объект уже удален"_cp));
  waitWholeKey();
}

bool backKey(uint8_t key) { return key == 13 || key == 27 || key == '[' || key == ']'; }

// '~' ends the program only when the File menu's exit step gives it; the
// same character typed in the scheme or results menu must not end the
// program without the question whether to save.
void notAnExit(uint8_t& key) {
  if (key == '~') key = ']';
}

// Esc in the main menu with a scheme changed since it was saved or loaded:
// the File menu's exit question with a way back; true when the program is
// to end (left without saving, or saved).
bool leaveChangedScheme() {
  StatusLine(0, S("Схема изменена и не записана"_cp));
  StatusLine(1, S("1 - Записать схему в файл, 0 - Выход без записи, Esc - Вернуться"_cp));
  const uint8_t answer = waitWholeKey();
  if (answer == '0') return true;
  if (answer == '1') return saveSchemeDialogue();
  return false;
}

// The window's close prompt: as the kernel asks it while nothing is
// unsaved; with a changed scheme it offers the save first. 1 saves and
// ends, 2 "Нет" (N, Esc) stays as in the plain prompt, and leaving without
// saving takes its own digit, 3: neither a habitual 1 nor Enter or Y loses
// the work. A choice made here is the user's own: no recovery file is
// written for it.
bool askCloseWithScheme() {
  if (!schemeChangedSinceSaved()) return AskCloseInWindow();
  const std::string items[3] = {S("Записать схему в файл"_cp), S("Нет"_cp), S("Выход без записи"_cp)};
  const int16_t answer = AskChoiceInWindow("Схема не записана. Закончить работу?"_cp, items, 3, 2);
  if (answer == 3 || (answer == 1 && saveSchemeDialogue())) {
    leavingOnPurpose = true;
    return true;
  }
  return false;
}

}  // namespace

const char* helpLine(int i) { return i >= 1 && i <= 22 ? kHelp[i - 1].data() : ""; }

void drawBanner() {
  LayoutScreen();
  DEV_SETCOLOR(15);
  const int16_t w = roundPixels((ViewWidth - 20) / 80.0);
  const int16_t h = roundPixels(ViewHeight / 50.0);
  for (int k = 1; k <= 23; ++k) {
    const int16_t y = static_cast<int16_t>(2 * h * k);
    if (k >= 6 && k <= 14) {
      const std::string_view row = BannerArt[k - 6];
      for (std::size_t i = 1; i <= row.size(); ++i) {
        if (row[i - 1] == ' ') continue;
        const auto x0 = static_cast<int16_t>((i - 1) * w), x1 = static_cast<int16_t>(i * w);
        for (int16_t r = 1; r <= 2 * h; ++r) DEV_LINE(x0, static_cast<int16_t>(y + r), x1, static_cast<int16_t>(y + r));
      }
    } else {
      const std::string text = bannerRow(k);
      if (!text.empty()) DrawText(text, 1, y, h, w);
    }
  }
}

namespace {

void drawHelpScreen() {
  int16_t a = static_cast<int16_t>((ScreenWidth - 630) / 2);
  if (a < 2) a = 0;
  ResetScreen();
  DrawTextAlong(S("               K a l v o r a                "_cp), a, 25, static_cast<int16_t>(a + 630), 25, a,
                static_cast<int16_t>(25 - LineHeight));
  for (int i = 0; i < 22; ++i) {
    const std::string text(kHelp[i]);
    const auto y = static_cast<int16_t>(47 + 17 * i);
    DrawTextAlong(text, a, y, static_cast<int16_t>(a + 8 * static_cast<int>(text.size())), y, a,
                  static_cast<int16_t>(y - CharHeight));
  }
}

}  // namespace

void showHelpScreen() {
  drawHelpScreen();
  RepaintLayer shown(drawHelpScreen);  // a repaint shows the help again, not the banner
  waitWholeKey();
}

namespace {

// F1 anywhere: the help screen until a key, then the window as it was: the
// picture with its axes icon and grid, then what the waiting routine shows
// (the menu or prompt, the panel of a pick), as a repaint draws it.
void helpOnRequest() {
  showHelpScreen();
  Redraw();
  RepaintOverlays();
}

}  // namespace

void schemePicture() {
  LayoutScreen();
  drawScheme();
}

namespace {

// A window repaint draws the picture, then what the waiting routine shows
// over it: the status area and the figure of a pick in progress.
void windowRepaint() {
  schemePicture();
  RepaintOverlays();
}

void bannerRepaint() {
  drawBanner();
  RepaintOverlays();
}

}  // namespace

void mainMenu(uint8_t& key) {
  for (;;) {
    if (key != 26) {
      MenuSetItem(0, S("Расчет плоской рамы"_cp));
      MenuSetItem(1, S("Схема "_cp));
      MenuSetItem(2, S("Расчет "_cp));
      MenuSetItem(3, S("Результаты "_cp));
      MenuSetItem(4, S("Файл "_cp));
      MenuSetItem(5, session.display.momentSide > 0 ? S("Эпюра M на сжатых волокнах"_cp)
                                          : S("Эпюра M на растянутых волокнах"_cp));
      Menu(5, key);
    }
    switch (key) {
      case '1':
        // The scheme menu edits the current load case: the picture shows it.
        showCurrentLoadCase();
        schemeMenu(key);
        notAnExit(key);
        if (!backKey(key)) return;
        break;
      case '2':
        // The matrix store's limit binds the schemes it solves: those within the
        // original tables (larger ones go to the sparse solver).
        if (withinOriginalCapacity(session.scheme) && session.scheme.nodeCount() > maxNodes()) {
          StatusLine(0, S("***   Много узлов. Для расчета используйте автономную программу   ***"_cp));
          key = waitWholeKey();
          continue;  // a Ctrl-Z here leads straight to the exit question
        }
        StatusLine(0, S("Расчет..."_cp));
        analyseSession();
        applyShownScales();
        Redraw();
        // A mechanism's motion stays over the scheme until the next redraw.
        drawMechanism();
        break;
      case '3': {
        // The result tables hold numbers of the scheme: no undo under them.
        const EditKeysOff off;
        resultsMenu(key);
        notAnExit(key);
        if (!backKey(key)) return;
        break;
      }
      case '4':
      case 26:
        fileMenu(key);
        if (key == '~') return;
        if (!backKey(key)) return;
        break;
      case '5':
        session.display.momentSide = session.display.momentSide > 0 ? -1.0f : 1.0f;
        Redraw();
        break;
      case 13: case 27: case '[': case ']':
        return;
      default:
        break;
    }
    // Past this point the menu is shown again, whatever key is held.
    if (key == 26) key = 0;
  }
}

namespace {

// The scheme file named on the command line: the first argument that is
// neither an option nor the value of --script or --size; empty when none.
std::string startupSchemeArgument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--script" || a == "--size") {
      ++i;
      continue;
    }
    if (!a.empty() && a[0] != '-') return std::string(a);
  }
  return {};
}

}  // namespace

int frameplanMain(int argc, char** argv) {
  int otherParams = 0;
  std::string error;
  if (!DEV_CONFIGURE(argc, argv, otherParams, error)) {
    std::fprintf(stderr, "frameplan: %s\n", error.c_str());
    return DEV_EXIT_BAD_SCRIPT;
  }
  WND_HANDOFF(argv);
  // A real window, not a script of the headless backend.
  windowProgram = WND_BACKEND == &WND_ON_DEMAND;

  KernelStart();
  WND_REGISTER();
  DEV_START();
  ViewStart();
  InitPointInput();
  plotterStart();
  // Before the window opens, so that a hang-up is never taken by another handler.
  char cwd[4096];
  startDirectory = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
  WND_ENDSIGNALLED = endedBySignal;
  WND_CATCHENDSIGNALS();
  DEV_INSTALL();

  noteSchemeSaved();
  errno = 0;
  const bool storeFile = createStore();
  const int storeError = errno;
  if (!store.blocksWarning.empty()) std::fprintf(stderr, "frameplan: %s\n", store.blocksWarning.c_str());
  std::atexit(removeStoreAtExit);
  std::atexit(recoverAtUnplannedExit);

  WID_INIT();
  WND_PAINT = bannerRepaint;
  drawBanner();
  for (int i = 0; i < 9 && !DEV_KEYPRESSED(); ++i) DEV_DELAY(10);

  StatusLine(0, S(kProgramTitle));
  StatusLine(1, S("Число узлов до "_cp) + intText(maxNodes(), 3));
  // Without its overflow file the matrix store still works as long as the
  // scheme fits in memory; say so, since a large analysis will fail.
  if (!storeFile)
    StatusLine(2, S("Файл MAT.TMP не создан: "_cp) + cp866::fromUtf8(fileErrorText(storeError)));
  // A scheme saved when an earlier session was ended from outside.
  if (const std::string recovered = foundRecoveryFiles(); !recovered.empty())
    StatusLine(storeFile ? 2 : 3, S("Схема прерванного сеанса сохранена в файле "_cp) + cp866::fromUtf8(recovered));
  uint8_t key = waitWholeKey();
  if (otherParams == 0) showHelpScreen();

  RotateMode = 0;
  AxesIconOn = 1;
  SetGridStep(100);
  WID_RIS = schemePicture;
  WND_PAINT = windowRepaint;
  WID_GRAN = schemeExtents;
  WID_DELLAST = lastObjectDeleted;
  WID_HELP = helpOnRequest;
  WND_ASKCLOSE = askCloseWithScheme;
  MENU_CORNER = shownResultsText;
  SetWorldWindow(0, -50, 1000, 1050);
  Redraw();
  // A scheme named at start-up is fitted to the window, as B does; it is
  // the state the edit history starts from, not an edit.
  const std::string startupScheme = startupSchemeArgument(argc, argv);
  if (!startupScheme.empty() && loadStartupScheme(startupScheme)) Maximise();
  startEditHistory();
  Redraw();

  for (;;) {
    mainMenu(key);
    if (key == '~') break;
    if (key == 27 && (!schemeChangedSinceSaved() || leaveChangedScheme())) break;
    key = ']';
  }

  leavingOnPurpose = true;
  KernelStop();
  destroyStore();
  DEV_CLOSE();
  return 0;
}
