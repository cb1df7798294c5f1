#include "frameplan/device/headless_backend.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>
#include <string_view>
#include <vector>

#include "frameplan/common/cp866.h"
#include "frameplan/device/backend.h"
#include "frameplan/device/surface.h"
#include "frameplan/device/window_shell.h"

namespace {

enum class Cmd { Key, Text, Move, Click, RClick, Wheel, Close, Snap, Size, Idle, Hold };

// One key of a `key` command, as the window would see it.
struct ScriptKey {
  // The kind picks the route in pressKey: Virtual goes to WND_KEYDOWN with ctrl and shift, Code
  // goes to WND_CHAR with both ignored, and Character goes to WND_CHAR after ctrl or shift has
  // changed the value.
  enum Kind { Virtual, Code, Character } kind;
  uint8_t value;  // virtual-key code, fixed code (Enter...), or CP866 character
  bool ctrl, shift, alt;
};

struct Command {
  Cmd cmd;
  // Counted from 1, for the message of a failed snap.
  int line;
  std::vector<ScriptKey> keys;
  std::string text;  // CP866 for Text, file name for Snap
  // Pointer position for the mouse commands; width and height for Size.
  int16_t x = 0, y = 0;
  bool yes = false;
  bool answered = false;  // close: the answer given with the request
};

// The script is kept as its text and each command parsed when its turn
// comes (it was checked whole when loaded): the memory it takes is the
// script's own size, whatever its commands are.
std::string scriptText;
size_t scriptPos = 0;      // where the lines not yet parsed begin
int scriptLine = 0;        // the number of the last line parsed
int scriptRemaining = 0;   // commands not yet executed
bool havePeeked = false;   // `peeked` is the next command
Command peeked{};
std::string startDir;
int16_t openWidth = 640, openHeight = 480;
// Milliseconds of all pauses since the load; no real time is spent on them.
int64_t virtualClock = 0;
// Polls made after the last command was taken; hlPump keeps it at zero while commands are left.
long emptyPolls = 0;
long quietPolls = 0;   // polls in a row with nothing drawn and nothing read
bool drewSincePoll = false;
bool confined = false;
// A pointer moved by the program arrives as a mouse movement at the next
// pump, as the window system reports a warp.
bool motionPending = false;
int16_t motionX = 0, motionY = 0;
int16_t pointerX = 0, pointerY = 0;  // where the pointer is, as the window system knows it
int16_t confLeft = 0, confTop = 0, confRight = 0, confBottom = 0;

constexpr long kMaxEmptyPolls = 1000000;
// Polls in a row, with nothing drawn between them, after which a polling
// loop counts as waiting for input (far more than any long operation polls
// between two pictures).
constexpr long kIdlePolls = 1000;

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto la = static_cast<char>(a[i] >= 'A' && a[i] <= 'Z' ? a[i] + 32 : a[i]);
    auto lb = static_cast<char>(b[i] >= 'A' && b[i] <= 'Z' ? b[i] + 32 : b[i]);
    if (la != lb) return false;
  }
  return true;
}

// Peels modifiers off the front, then tries the named keys, F1 to F12 and last a single character.
// "Ctrl+Shift+a" sets both flags and leaves "a".
bool parseKey(std::string_view tok, ScriptKey& key, std::string& error) {
  key = {ScriptKey::Character, 0, false, false, false};
  for (;;) {
    size_t plus = tok.find('+');
    // A plus at the front or the end of what is left is the key itself, so "ctrl++" means Ctrl
    // with the plus key.
    if (plus == std::string_view::npos || plus == 0 || plus + 1 >= tok.size()) break;
    std::string_view mod = tok.substr(0, plus);
    if (equalsNoCase(mod, "ctrl")) key.ctrl = true;
    else if (equalsNoCase(mod, "shift")) key.shift = true;
    else if (equalsNoCase(mod, "alt")) key.alt = true;
    else break;
    tok.remove_prefix(plus + 1);
  }
  struct Named {
    const char* name;
    ScriptKey::Kind kind;
    uint8_t value;
  };
  static constexpr Named kNamed[] = {
      {"Enter", ScriptKey::Code, 13},       {"Esc", ScriptKey::Code, 27},
      {"Escape", ScriptKey::Code, 27},      {"Tab", ScriptKey::Code, 9},
      {"Backspace", ScriptKey::Code, 8},    {"Space", ScriptKey::Code, 32},
      {"Left", ScriptKey::Virtual, VK_LEFT}, {"Right", ScriptKey::Virtual, VK_RIGHT},
      {"Up", ScriptKey::Virtual, VK_UP},    {"Down", ScriptKey::Virtual, VK_DOWN},
      {"PageUp", ScriptKey::Virtual, VK_PRIOR}, {"PgUp", ScriptKey::Virtual, VK_PRIOR},
      {"PageDown", ScriptKey::Virtual, VK_NEXT}, {"PgDn", ScriptKey::Virtual, VK_NEXT},
      {"Home", ScriptKey::Virtual, VK_HOME}, {"End", ScriptKey::Virtual, VK_END},
      {"Insert", ScriptKey::Virtual, VK_INSERT}, {"Delete", ScriptKey::Virtual, VK_DELETE},
  };
  for (const Named& n : kNamed)
    if (equalsNoCase(tok, n.name)) {
      key.kind = n.kind;
      key.value = n.value;
      return true;
    }
  if (tok.size() >= 2 && (tok[0] == 'F' || tok[0] == 'f')) {
    int num = 0;
    bool digits = true;
    for (char c : tok.substr(1)) {
      if (c < '0' || c > '9') digits = false;
      else if (num <= 12) num = num * 10 + (c - '0');  // beyond F12 already: stop before overflow
    }
    // "F13" fails here and goes on to the single-character test, which refuses it for its length.
    if (digits && num >= 1 && num <= 12) {
      key.kind = ScriptKey::Virtual;
      key.value = static_cast<uint8_t>(VK_F1 + num - 1);
      return true;
    }
  }
  size_t i = 0;
  char32_t c = cp866::decodeUtf8(tok, i);
  int code = cp866::fromUnicode(c);
  // One decoding step must use up the whole token. Codes up to 32 are refused, so a space has to
  // be written as "Space".
  if (i == tok.size() && code > 32 && c != 0xFFFD) {
    key.kind = ScriptKey::Character;
    key.value = static_cast<uint8_t>(code);
    return true;
  }
  error = "unknown key \"" + std::string(tok) + "\"";
  return false;
}

// At most six characters, sign included: enough for -32768, and too few for v to overflow. On
// failure value is left as it was.
bool parseInt(std::string_view s, int lo, int hi, int& value) {
  if (s.empty() || s.size() > 6) return false;
  bool neg = s[0] == '-';
  if (neg) s.remove_prefix(1);
  if (s.empty()) return false;
  long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (neg) v = -v;
  if (v < lo || v > hi) return false;
  value = static_cast<int>(v);
  return true;
}

// The words are views into s and are valid only while its text lives.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// A line of the script with its line end (LF or CR LF) taken off; false at
// the end of the text.
bool nextLine(std::string_view text, size_t& pos, std::string_view& line) {
  if (pos >= text.size()) return false;
  const size_t nl = text.find('\n', pos);
  const size_t end = nl == std::string_view::npos ? text.size() : nl;
  line = text.substr(pos, end - pos);
  pos = nl == std::string_view::npos ? text.size() : nl + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

// One line limit for LF and CR LF, as the other readers: the line end is not
// counted, and a line of 64 KiB or more is no script line.
constexpr size_t kMaxLineBytes = 64 * 1024;

bool parseLine(std::string_view line, int number, std::vector<Command>& out, std::string& error) {
  size_t b = 0;
  while (b < line.size() && (line[b] == ' ' || line[b] == '\t')) ++b;
  if (b == line.size() || line[b] == '#') return true;
  std::vector<std::string_view> w = words(line);
  Command c{};
  c.line = number;
  std::string_view name = w[0];
  auto need = [&](size_t n, const char* usage) {
    if (w.size() == n) return true;
    error = std::string("expected \"") + usage + "\"";
    return false;
  };
  if (name == "key") {
    c.cmd = Cmd::Key;
    if (w.size() < 2) {
      error = "expected \"key NAME...\"";
      return false;
    }
    for (size_t k = 1; k < w.size(); ++k) {
      ScriptKey key;
      if (!parseKey(w[k], key, error)) return false;
      c.keys.push_back(key);
    }
  } else if (name == "text") {
    c.cmd = Cmd::Text;
    size_t at = line.find("text") + 4;
    if (at >= line.size()) {
      error = "expected \"text ANY TEXT\"";
      return false;
    }
    std::string_view t = line.substr(at + 1);
    for (size_t i = 0; i < t.size();) {
      char32_t ch = cp866::decodeUtf8(t, i);
      int code = cp866::fromUnicode(ch);
      if (code < 0 || ch == 0xFFFD) {
        error = "character in text has no CP866 code";
        return false;
      }
      c.text.push_back(static_cast<char>(code));
    }
  } else if (name == "move" || name == "click" || name == "rclick") {
    c.cmd = name == "move" ? Cmd::Move : name == "click" ? Cmd::Click : Cmd::RClick;
    int x, y;
    if (!need(3, (std::string(name) + " X Y").c_str())) return false;
    if (!parseInt(w[1], -32768, 32767, x) || !parseInt(w[2], -32768, 32767, y)) {
      error = "bad position (whole numbers -32768..32767 expected)";
      return false;
    }
    c.x = static_cast<int16_t>(x);
    c.y = static_cast<int16_t>(y);
  } else if (name == "wheel") {
    c.cmd = Cmd::Wheel;
    int n;
    if (!need(2, "wheel N")) return false;
    if (!parseInt(w[1], -100, 100, n) || n == 0) {
      error = "bad wheel notches (a whole number -100..100 other than 0 expected)";
      return false;
    }
    c.x = static_cast<int16_t>(n);
  } else if (name == "close") {
    c.cmd = Cmd::Close;
    if (w.size() == 1) {
      c.answered = false;
    } else {
      if (!need(2, "close yes|no")) return false;
      c.answered = true;
      if (w[1] == "yes") c.yes = true;
      else if (w[1] == "no") c.yes = false;
      else {
        error = "expected \"close yes\" or \"close no\" (or \"close\" alone)";
        return false;
      }
    }
  } else if (name == "idle") {
    c.cmd = Cmd::Idle;
    if (!need(1, "idle")) return false;
  } else if (name == "hold") {
    c.cmd = Cmd::Hold;
    if (!need(1, "hold")) return false;
  } else if (name == "snap") {
    c.cmd = Cmd::Snap;
    if (!need(2, "snap NAME")) return false;
    c.text = std::string(w[1]);
  } else if (name == "size") {
    c.cmd = Cmd::Size;
    int sw, sh;
    if (!need(2, "size WxH")) return false;
    std::string_view v = w[1];
    size_t xpos = v.find('x');
    if (xpos == std::string_view::npos || !parseInt(v.substr(0, xpos), 1, 4096, sw) ||
        !parseInt(v.substr(xpos + 1), 1, 4096, sh)) {
      int big = 0;
      const bool tooLarge = xpos != std::string_view::npos &&
                            ((parseInt(v.substr(0, xpos), 4097, 999999, big) && parseInt(v.substr(xpos + 1), 1, 999999, big)) ||
                             (parseInt(v.substr(0, xpos), 1, 999999, big) && parseInt(v.substr(xpos + 1), 4097, 999999, big)));
      error = tooLarge ? "bad size: each side is at most 4096" : "bad size (WxH with 1..4096 each expected)";
      return false;
    }
    c.x = static_cast<int16_t>(sw);
    c.y = static_cast<int16_t>(sh);
  } else {
    error = "unknown command \"" + std::string(name) + "\"";
    return false;
  }
  out.push_back(std::move(c));
  return true;
}

[[noreturn]] void scriptEnded() {
  // Flushed first, so the program's own output comes out ahead of the message.
  std::fflush(stdout);
  std::fprintf(stderr, "frameplan: the input script ended while the program waits for input\n");
  std::exit(DEV_EXIT_SCRIPT_ENDED);
}

// Right and bottom lie outside: with confRight = 640 the largest x is 639. The lower limits are
// applied last, so in an empty rectangle left and top win.
void clampToConfinement(int16_t& x, int16_t& y) {
  if (!confined) return;
  if (x > confRight - 1) x = static_cast<int16_t>(confRight - 1);
  if (y > confBottom - 1) y = static_cast<int16_t>(confBottom - 1);
  if (x < confLeft) x = confLeft;
  if (y < confTop) y = confTop;
}

// Capital of a CP866 letter. The small Cyrillic letters lie in two runs at different distances
// from their capitals: 160 gives 128, but 224 gives 144. Digits and signs come back unchanged.
uint8_t shifted(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
  if (c >= 160 && c <= 175) return static_cast<uint8_t>(c - 32);  // а..п
  if (c >= 224 && c <= 239) return static_cast<uint8_t>(c - 80);  // р..я
  if (c == 241) return 240;                                       // ё
  return c;
}

void pressKey(const ScriptKey& k) {
  if (k.alt) return;  // Alt combinations never reach the queue
  switch (k.kind) {
    case ScriptKey::Virtual:
      WND_KEYDOWN(k.value, k.ctrl, k.shift);
      break;
    case ScriptKey::Code:
      WND_CHAR(k.value);
      break;
    case ScriptKey::Character:
      if (k.ctrl) {
        // Ctrl with a Latin letter of either case gives its control code, so Ctrl+C sends 3. With
        // other characters it sends nothing.
        uint8_t c = shifted(k.value);
        if (c >= 'A' && c <= 'Z') WND_CHAR(static_cast<uint8_t>(c - 'A' + 1));
      } else {
        WND_CHAR(k.shift ? shifted(k.value) : k.value);
      }
      break;
  }
}

// Runs one command; true when it gave input.
bool execute(const Command& c) {
  switch (c.cmd) {
    case Cmd::Key:
      for (const ScriptKey& k : c.keys) pressKey(k);
      return true;
    case Cmd::Text:
      for (char ch : c.text) WND_CHAR(static_cast<uint8_t>(ch));
      return true;
    case Cmd::Move:
    case Cmd::Click:
    case Cmd::RClick: {
      int16_t x = c.x, y = c.y;
      clampToConfinement(x, y);
      pointerX = x;
      pointerY = y;
      if (c.cmd == Cmd::Move) WND_MOUSEMOVE(x, y);
      else WND_BUTTONDOWN(c.cmd == Cmd::Click ? 1 : 2, x, y);
      return true;
    }
    case Cmd::Wheel:
      WND_WHEEL(c.x);
      return true;
    case Cmd::Close:
      // With an answer the answer key follows the request at once; a bare
      // `close` leaves the prompt to the script's next commands.
      WND_CLOSEREQUEST();
      if (c.answered) WND_CHAR(c.yes ? 'Y' : 'N');
      return true;
    case Cmd::Snap: {
      std::string error;
      // A relative name is taken from the directory the script started in,
      // even when the program has changed directory since (file chooser).
      std::string path = c.text;
      if (!path.empty() && path[0] != '/' && !startDir.empty()) path = startDir + "/" + path;
      if (!writePng(path, error)) {
        std::fprintf(stderr, "frameplan: snap at script line %d: %s\n", c.line, error.c_str());
        std::exit(DEV_EXIT_SNAP_FAILED);
      }
      return false;
    }
    case Cmd::Size:
      resizeSurface(c.x, c.y);
      WND_PAINTNOW(c.x, c.y);
      return false;
    case Cmd::Idle:
      return false;
    case Cmd::Hold: {
      // Real time, so that a test can signal the program here; a signal
      // caught by its handler ends the sleep at once.
      struct timespec t {60, 0};
      nanosleep(&t, nullptr);
      return false;
    }
  }
  return false;
}

// Parses the next command of the script into `peeked`; false when none is
// left.
bool peekCommand() {
  if (havePeeked) return true;
  std::vector<Command> one;
  std::string_view line;
  std::string why;
  while (one.empty() && nextLine(scriptText, scriptPos, line))
    if (!parseLine(line, ++scriptLine, one, why)) return false;  // (checked when loaded)
  if (one.empty()) return false;
  peeked = std::move(one.front());
  havePeeked = true;
  return true;
}

void hlCreate() { resizeSurface(openWidth, openHeight); }

void hlPump() {
  if (motionPending) {
    motionPending = false;
    WND_MOUSEMOVE(motionX, motionY);
  }
  if (WND_KEYCOUNT > 0) return;
  while (peekCommand()) {
    emptyPolls = 0;
    // `idle` holds the script until the program really waits for input.
    if (peeked.cmd == Cmd::Idle && quietPolls < kIdlePolls) return;
    quietPolls = 0;
    const Command c = std::move(peeked);
    havePeeked = false;
    --scriptRemaining;
    if (execute(c)) return;
  }
}

// A blocking wait for a key: an `idle` that holds the script is passed.
void hlWait() {
  if (!peekCommand()) scriptEnded();
  if (peeked.cmd == Cmd::Idle) quietPolls = kIdlePolls;
}

void hlIdle() {
  if (drewSincePoll) quietPolls = 0;
  else ++quietPolls;
  drewSincePoll = false;
  if (scriptRemaining > 0) return;
  if (++emptyPolls > kMaxEmptyPolls) scriptEnded();
}

// There is no screen to update. The changed flag is turned into a note for hlIdle and cleared, so
// the next present reports only newer drawing.
void hlPresent() {
  if (SCREEN_SURFACE.changed) drewSincePoll = true;
  SCREEN_SURFACE.changed = false;
}

// The shell's pointer position changes at once, while the movement message waits for hlPump. Two
// moves before a pump arrive as one movement, to the last position.
void hlSetCursor(int16_t x, int16_t y) {
  clampToConfinement(x, y);
  if (x != pointerX || y != pointerY) {  // a pointer left where it is does not move
    motionPending = true;
    motionX = pointerX = x;
    motionY = pointerY = y;
  }
  WND_POINTERX = x;
  WND_POINTERY = y;
}

void hlConfine(bool on, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  confined = on;
  confLeft = left;
  confTop = top;
  confRight = right;
  confBottom = bottom;
  if (on) {
    // Both copies of the pointer position are pulled inside, without a movement message.
    clampToConfinement(WND_POINTERX, WND_POINTERY);
    clampToConfinement(pointerX, pointerY);
  }
}

void hlShowPointer(bool) {}
void hlDelay(int16_t ms) { virtualClock += ms; }
void hlDestroy() {}

// Filled by position, so the order must match the fields of WndBackend.
const WndBackend kHeadless = {hlCreate, hlPump, hlWait, hlIdle, hlPresent,
                              hlSetCursor, hlConfine, hlShowPointer, hlDelay, hlDestroy};

}  // namespace

bool HEADLESS_LOAD(int16_t width, int16_t height, const std::string& text, std::string& error) {
  // Every line is checked now, so that a fault is told before anything
  // runs; the commands themselves are parsed again in their turn.
  std::string_view body = text;
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  int number = 0, commands = 0;
  std::vector<Command> one;
  std::string_view line;
  for (size_t pos = 0; nextLine(body, pos, line);) {
    ++number;
    std::string why;
    if (line.size() >= kMaxLineBytes) why = "64 KiB or longer";
    else if (!parseLine(line, number, one, why)) why = why.empty() ? "bad line" : why;
    if (!why.empty()) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    commands += static_cast<int>(one.size());
    one.clear();
  }
  scriptText.assign(body);
  scriptText.shrink_to_fit();
  scriptPos = 0;
  scriptLine = 0;
  scriptRemaining = commands;
  havePeeked = false;
  char cwd[4096];
  startDir = getcwd(cwd, sizeof cwd) ? cwd : "";
  openWidth = width < 1 ? 1 : width;
  openHeight = height < 1 ? 1 : height;
  virtualClock = 0;
  emptyPolls = 0;
  quietPolls = 0;
  drewSincePoll = false;
  confined = false;
  motionPending = false;
  pointerX = pointerY = 0;
  WND_BACKEND = &kHeadless;
  if (WND_CREATED) {
    // Starting over on an open device: fresh surface, empty queue.
    resizeSurface(openWidth, openHeight);
    WND_KEYCOUNT = 0;
    WND_MOUSEX = WND_MOUSEY = WND_MOUSEBUTTON = 0;
    WND_POINTERX = WND_POINTERY = 0;
    WND_CLIENTRIGHT = openWidth;
    WND_CLIENTBOTTOM = openHeight;
  }
  return true;
}

// HEADLESS_LOAD for a caller that cannot go on without a script: a bad one ends the program.
void HEADLESS_OPEN(int16_t width, int16_t height, const std::string& scriptText) {
  std::string error;
  if (!HEADLESS_LOAD(width, height, scriptText, error)) {
    std::fprintf(stderr, "frameplan: input script, %s\n", error.c_str());
    std::exit(DEV_EXIT_BAD_SCRIPT);
  }
}

int64_t HEADLESS_CLOCK() { return virtualClock; }

int HEADLESS_REMAINING() { return scriptRemaining; }
