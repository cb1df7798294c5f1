#include "frameplan/batch/batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "frameplan/analysis/analyse.h"
#include "frameplan/analysis/combinations.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/report/report_plot.h"
#include "frameplan/common/cp866.h"
#include "frameplan/common/safe_file.h"
#include "frameplan/files/scheme_file.h"
#include "frameplan/report/notice_text.h"
#include "frameplan/report/report_json.h"

namespace {

const char kHelp[] =
    "Usage: frameplan [OPTION]...\n"
    "       frameplan --analyse IN.RMA [-o OUT.RMA|-] [--json FILE|-]\n"
    "                 [--plot FILE.svg|FILE.png [--diagrams LETTERS] [--size WxH]] [-v]\n"
    "Plane frame analysis by the finite element method (Kalvora, version 2.1).\n"
    "\n"
    "Without these options frameplan opens its window; any other parameter\n"
    "only skips the help screen at start-up.\n"
    "\n"
    "  --analyse IN.RMA       analyse the scheme in IN.RMA; without -o, --json or\n"
    "                         --plot the report goes to standard output in UTF-8\n"
    "  -o, --output OUT.RMA   write the report as a .RMA file (CP866 with CR LF),\n"
    "                         which the window program opens; '-' for standard\n"
    "                         output in UTF-8\n"
    "      --json FILE        write the results at full precision as JSON ('-' for\n"
    "                         standard output); also written when the analysis\n"
    "                         fails, with its outcome and no results\n"
    "      --plot FILE        draw the scheme with its diagrams as FILE.svg or\n"
    "                         FILE.png (the frame alone when there are no results)\n"
    "      --diagrams LETTERS with --plot: N axial force, Q shear force, M moment,\n"
    "                         D deformed line (default M)\n"
    "      --size WxH         with --plot: picture size in pixels (default 1200x900)\n"
    "      --case K           with --plot: draw load case K (default 1)\n"
    "      --combination K    with --plot: draw combination K of the load cases\n"
    "  -v, --verbose          with --analyse: also show the progress messages\n"
    "  -h, --help             show this help and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n"
    "Messages go to standard error in UTF-8. The stiffness matrix is kept in\n"
    "memory up to 380 blocks of 512 entries and overflows into MAT.TMP in the\n"
    "current directory; KALVORA_MATRIX_BLOCKS=N (1..380) limits the blocks.\n"
    "\n"
    "Exit status: 0 success; 1 the analysis failed (scheme error, mechanism or\n"
    "near-mechanism, loads not balanced, overflow, MAT.TMP failure, too many\n"
    "nodes); 2 wrong usage; 3 the input file cannot be read or is malformed;\n"
    "4 an output could not be written.\n";

const char kVersion[] = "frameplan (Kalvora) 2.1\n";

enum Exit { kOk = 0, kAnalysisFailed = 1, kUsage = 2, kBadInput = 3, kNoOutput = 4 };

bool verbose = false;
std::string lastStatus;  // UTF-8

std::string trimmed(std::string s) {
  std::size_t b = s.find_first_not_of(' ');
  std::size_t e = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The status line becomes standard error: progress only when asked for,
// every message the window program would wait on always.
void batchStatusLine(int16_t /*line*/, const std::string& cp866Text) {
  lastStatus = trimmed(cp866::toUtf8(cp866Text));
  if (verbose) std::fprintf(stderr, "frameplan: %s\n", lastStatus.c_str());
}

uint8_t batchWaitKey() {
  if (!verbose && !lastStatus.empty()) std::fprintf(stderr, "frameplan: %s\n", lastStatus.c_str());
  lastStatus.clear();
  return 13;
}

void batchPollKeys() {}

int usage(const char* what) {
  std::fprintf(stderr, "frameplan: %s\nTry 'frameplan --help' for more information.\n", what);
  return kUsage;
}

const char* outcomeText(AnalysisOutcome o) {
  switch (o) {
    case AnalysisOutcome::solved: return "solved";
    case AnalysisOutcome::schemeError: return "the scheme has errors";
    case AnalysisOutcome::zeroLength: return "an element has zero length";
    case AnalysisOutcome::singular: return "the system has no solution (the frame is a mechanism)";
    case AnalysisOutcome::overflow: return "numeric overflow";
    case AnalysisOutcome::fileError: return "the overflow file MAT.TMP failed";
    case AnalysisOutcome::nearMechanism: return "the frame is nearly a mechanism";
    case AnalysisOutcome::notBalanced: return "the solution does not balance the loads";
  }
  return "failed";
}

// "node 3 moves in X, Y; node 4 moves in rotation".
std::string mechanismMotion(const Diagnostics& found) {
  std::string text;
  for (std::size_t k = 0; k < found.mechanism.size(); ++k) {
    const uint8_t d = found.mechanism[k].directions;
    std::string dirs;
    if (d & kMovesX) dirs += "X";
    if (d & kMovesY) dirs += std::string(dirs.empty() ? "" : ", ") + "Y";
    if (d & kMovesRZ) dirs += std::string(dirs.empty() ? "" : ", ") + "rotation";
    text += (k > 0 ? "; node " : "node ") + std::to_string(found.mechanism[k].node) + " moves in " + dirs;
  }
  return text;
}

struct BatchOptions {
  std::string input;
  std::string report;  // -o: a file, "-" for standard output, empty for none
  std::string json;    // --json: a file or "-"
  std::string plot;    // --plot: FILE.svg or FILE.png
  bool plotSvgFile = true;
  PlotOptions picture;
  int32_t combination = 0;  // --combination: drawn instead of a case
};

// Every output replaces an earlier file only when it was written completely.
bool writeOutput(const std::string& path, const std::string& bytes, const char* what) {
  if (path == "-") {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
      std::fprintf(stderr, "frameplan: cannot write the %s to standard output: %s\n", what, std::strerror(errno));
      return false;
    }
    return true;
  }
  const int err = writeFileSafely(path, bytes);
  if (err != 0) {
    std::fprintf(stderr, "frameplan: cannot write %s: %s\n", printableName(path).c_str(), std::strerror(err));
    return false;
  }
  return true;
}

// A regular input file is read at once without a stream (a batch run is
// mostly start-up, and setting up a stream is a good part of it); anything
// else (a FIFO, a device) is read as a stream, a block at a time, so that
// the reader refuses an endless one as soon as it shows. True when `bytes`
// hold the whole file; false with `failed` set ("open", "read"; errno
// tells why) when it could not be read, false alone for the stream.
bool readRegularInput(const std::string& path, std::string& bytes, const char*& failed) {
  failed = "open";
  constexpr off_t kLimit = 16 * 1024 * 1024;  // larger: the reader's stream says so
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  failed = nullptr;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLimit) {
    ::close(fd);
    return false;
  }
  // One byte of room beyond the size, to see the end (a file may grow).
  bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t used = 0;
  while (used < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int err = errno;
      ::close(fd);
      errno = err;
      failed = "read";
      return false;
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  ::close(fd);
  if (used == bytes.size()) return false;  // it grew while it was read: the stream takes it
  bytes.resize(used);
  return true;
}

int runBatch(const BatchOptions& o) {
  // The input's name as messages show it (bytes that are not UTF-8 escaped).
  const std::string shown = printableName(o.input);
  struct stat st;
  if (stat(o.input.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "frameplan: cannot open %s: it is a directory\n", shown.c_str());
    return kBadInput;
  }
  std::string bytes;
  SchemeRead read;
  const char* failed = nullptr;
  if (readRegularInput(o.input, bytes, failed)) {
    read = readSchemeText(bytes);
  } else if (failed) {
    std::fprintf(stderr, "frameplan: cannot %s %s: %s\n", failed, shown.c_str(), std::strerror(errno));
    return kBadInput;
  } else {
    std::ifstream in(o.input, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "frameplan: cannot open %s: %s\n", shown.c_str(), std::strerror(errno));
      return kBadInput;
    }
    read = readScheme(in);
  }
  if (!read.ok) {
    std::fprintf(stderr, "frameplan: %s:%d: %s\n", shown.c_str(), read.line,
                 cp866::toUtf8(read.message).c_str());
    return kBadInput;
  }
  if (!read.note.empty())
    std::fprintf(stderr, "frameplan: %s: %s\n", shown.c_str(), cp866::toUtf8(read.note).c_str());
  Scheme scheme = std::move(read.scheme);
  if (o.picture.loadCase > scheme.caseCount() || o.combination > scheme.combinationCount()) {
    std::fprintf(stderr, "frameplan: %s: %s %d: the scheme has %d %s\n", shown.c_str(),
                 o.combination > 0 ? "--combination" : "--case", o.combination > 0 ? o.combination : o.picture.loadCase,
                 o.combination > 0 ? scheme.combinationCount() : scheme.caseCount(),
                 o.combination > 0 ? "combinations" : "load cases");
    return kUsage;
  }
  // The results the file carries belong to its last analysis, not this one.
  Results results;

  createStoreWithFileOnDemand();
  if (!store.blocksWarning.empty()) std::fprintf(stderr, "frameplan: %s\n", store.blocksWarning.c_str());
  struct StoreGuard {
    ~StoreGuard() { destroyStore(); }
  } guard;

  AnalysisOutcome outcome = AnalysisOutcome::schemeError;
  const bool tooManyNodes = withinOriginalCapacity(scheme) && scheme.nodeCount() > maxNodes();
  if (tooManyNodes) {
    std::fprintf(stderr, "frameplan: %s: %d nodes, but the matrix store takes at most %d\n", shown.c_str(),
                 scheme.nodeCount(), maxNodes());
    results.state = ResultsState::failed;
  } else {
    StatusHooks hooks;
    hooks.statusLine = batchStatusLine;
    hooks.waitKey = batchWaitKey;
    hooks.pollKeys = batchPollKeys;
    hooks.progress = verbose;
    AnalysisOptions options;
    options.allCases = true;  // every load case, with one elimination
    Analysis a = analyseWithStatus(scheme, options, hooks);
    outcome = a.results.diagnostics.outcome;
    if (outcome != AnalysisOutcome::schemeError) settleMaterials(scheme);
    takeResults(results, std::move(a.results));
    const Diagnostics& found = results.diagnostics;
    if (outcome == AnalysisOutcome::nearMechanism) {
      std::fprintf(stderr, "frameplan: %s: the frame is nearly a mechanism: %s; its results depend on the last digits of its input\n",
                   shown.c_str(), mechanismMotion(found).c_str());
    } else if (results.state == ResultsState::mechanism) {
      std::fprintf(stderr, "frameplan: %s: the frame is a mechanism: %s\n", shown.c_str(),
                   mechanismMotion(found).c_str());
    } else if (outcome == AnalysisOutcome::notBalanced) {
      std::fprintf(stderr, "frameplan: %s: analysis failed: %s (largest residual %.1e of the largest load)\n",
                   shown.c_str(), outcomeText(outcome), found.equilibriumResidual);
    } else if (outcome != AnalysisOutcome::solved) {
      std::fprintf(stderr, "frameplan: %s: analysis failed: %s\n", shown.c_str(), outcomeText(outcome));
    } else if (verbose) {
      if (!found.heldRotations.empty()) {
        std::string nodes;
        for (std::size_t k = 0; k < found.heldRotations.size(); ++k)
          nodes += (k > 0 ? ", " : "") + std::to_string(found.heldRotations[k]);
        std::fprintf(stderr, "frameplan: held rotations (no rigid bar end): node%s %s\n",
                     found.heldRotations.size() > 1 ? "s" : "", nodes.c_str());
      }
      std::fprintf(stderr, "frameplan: equilibrium: largest residual %.1e of the largest load\n",
                   found.equilibriumResidual);
      std::fprintf(stderr, "frameplan: condition: estimate %.1e (1-norm, unit diagonal)\n", found.condition);
    }
  }
  const bool solved = !tooManyNodes && outcome == AnalysisOutcome::solved;

  bool written = true;
  // The report only of a solved scheme; the JSON and the picture also tell
  // what failed.
  if (solved && !o.report.empty()) {
    // For a text stream: UTF-8 with the line ends of the system.
    const std::string report = schemeText(scheme.title, scheme, results);
    written &= writeOutput(o.report, o.report == "-" ? cp866::toUtf8(report, true) : report, "report");
  }
  if (!o.json.empty()) written &= writeOutput(o.json, resultsJson(scheme, results, outcomeKey(results, tooManyNodes)), "JSON");
  if (!o.plot.empty()) {
    // A combination is drawn as the one case of its summed loads and results.
    const Scheme drawn = o.combination > 0 ? combinationScheme(scheme, o.combination) : Scheme{};
    Results combined;
    if (o.combination > 0) {
      combined.state = results.state;
      combined.diagnostics = results.diagnostics;
      combined.cases = {combinationResults(scheme, results, o.combination)};
    }
    const Scheme& plotted = o.combination > 0 ? drawn : scheme;
    const Results& values = o.combination > 0 ? combined : results;
    std::string bytes, error;
    if (o.plotSvgFile) {
      bytes = plotSvg(plotted, values, o.picture, solved);
    } else if (!plotPng(plotted, values, o.picture, solved, bytes, error)) {
      std::fprintf(stderr, "frameplan: cannot draw %s: %s\n", o.plot.c_str(), error.c_str());
      written = false;
      bytes.clear();
    }
    if (!bytes.empty()) written &= writeOutput(o.plot, bytes, "picture");
  }
  if (!written) return kNoOutput;
  return solved ? kOk : kAnalysisFailed;
}

bool parseSize(const char* text, int16_t& w, int16_t& h) {
  int vw = 0, vh = 0;
  const char* p = text;
  auto number = [&p](int& v) {
    if (*p < '0' || *p > '9') return false;
    for (; *p >= '0' && *p <= '9'; ++p) {
      v = v * 10 + (*p - '0');
      if (v > 4096) return false;
    }
    return true;
  };
  if (!number(vw) || (*p != 'x' && *p != 'X')) return false;
  ++p;
  if (!number(vh) || *p != 0 || vw < 16 || vh < 16) return false;
  w = static_cast<int16_t>(vw);
  h = static_cast<int16_t>(vh);
  return true;
}

bool is(const char* a, const char* name) { return std::strcmp(a, name) == 0; }

// Options that take a value; the value may also follow after '='.
struct ValueOption {
  const char* name;
  int slot;
};
constexpr ValueOption kValueOptions[] = {
    {"--analyse", 0}, {"--analyze", 0}, {"-o", 1},     {"--output", 1},
    {"--json", 2},    {"--plot", 3},    {"--diagrams", 4}, {"--size", 5},
    {"--case", 6},    {"--combination", 7},
};

}  // namespace

bool batchDispatch(int argc, char** argv, int& exitCode) {
  if (argc < 2) return false;
  // --help and --version anywhere on the command line, as with any tool; the
  // value after an option that takes one is a name, not an option.
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    bool takesValue = is(a, "--script");
    for (const ValueOption& v : kValueOptions) takesValue |= is(a, v.name);
    if (takesValue) {
      ++i;
    } else if (is(a, "--help") || is(a, "-h")) {
      std::fputs(kHelp, stdout);
      exitCode = kOk;
      return true;
    } else if (is(a, "--version") || is(a, "-V")) {
      std::fputs(kVersion, stdout);
      exitCode = kOk;
      return true;
    }
  }
  bool batch = false;
  for (int i = 1; i < argc; ++i)
    if (is(argv[i], "--analyse") || is(argv[i], "--analyze") || std::strncmp(argv[i], "--analyse=", 10) == 0 ||
        std::strncmp(argv[i], "--analyze=", 10) == 0)
      batch = true;
  if (!batch) return false;

  std::string value[8];
  bool given[8] = {};
  verbose = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const ValueOption* found = nullptr;
    const char* inlineValue = nullptr;
    for (const ValueOption& v : kValueOptions) {
      const std::size_t n = std::strlen(v.name);
      if (is(a, v.name)) found = &v;
      else if (v.name[1] == '-' && std::strncmp(a, v.name, n) == 0 && a[n] == '=') {
        found = &v;
        inlineValue = a + n + 1;
      }
      if (found) break;
    }
    if (found) {
      if (!inlineValue) {
        if (i + 1 >= argc) {
          exitCode = usage((std::string("option ") + a + " needs a value").c_str());
          return true;
        }
        // "--json -o" is a forgotten value, not a file to be called "-o"
        // ("--json=-o" names one).
        if (argv[i + 1][0] == '-' && argv[i + 1][1] != 0) {
          exitCode = usage((std::string("option ") + a + " needs a value, not the option " +
                            printableName(argv[i + 1]))
                               .c_str());
          return true;
        }
        inlineValue = argv[++i];
      }
      if (given[found->slot]) {
        exitCode = usage((std::string("option ") + found->name + " given twice").c_str());
        return true;
      }
      value[found->slot] = inlineValue;
      given[found->slot] = true;
    } else if (is(a, "-v") || is(a, "--verbose")) {
      verbose = true;
    } else {
      exitCode = usage((std::string("unknown option with --analyse: ") + printableName(a)).c_str());
      return true;
    }
  }
  BatchOptions o;
  o.input = value[0];
  o.report = value[1];
  o.json = value[2];
  o.plot = value[3];
  if (o.input.empty()) {
    exitCode = usage("--analyse needs the name of a .RMA file");
    return true;
  }
  if (given[1] && o.report.empty()) {
    exitCode = usage("-o needs a file name, or - for standard output");
    return true;
  }
  if (given[2] && o.json.empty()) {
    exitCode = usage("--json needs a file name, or - for standard output");
    return true;
  }
  if (o.report == "-" && o.json == "-") {
    exitCode = usage("-o - and --json - cannot both use standard output");
    return true;
  }
  if (given[3] && !plotKindOf(o.plot, o.plotSvgFile)) {
    exitCode = usage((std::string("--plot needs a file name ending in .svg or .png: ") + printableName(o.plot)).c_str());
    return true;
  }
  if ((given[4] || given[5]) && !given[3]) {
    exitCode = usage(given[4] ? "--diagrams is only used with --plot" : "--size is only used with --plot");
    return true;
  }
  std::string why;
  if (given[4] && !parsePlotDiagrams(value[4], o.picture, why)) {
    exitCode = usage(why.c_str());
    return true;
  }
  if (given[5] && !parseSize(value[5].c_str(), o.picture.width, o.picture.height)) {
    exitCode = usage(("bad --size \"" + printableName(value[5]) + "\" (WxH with 16..4096 each expected)").c_str());
    return true;
  }
  if ((given[6] || given[7]) && !given[3]) {
    exitCode = usage(given[6] ? "--case is only used with --plot" : "--combination is only used with --plot");
    return true;
  }
  if (given[6] && given[7]) {
    exitCode = usage("--case and --combination cannot both be drawn");
    return true;
  }
  for (int slot : {6, 7}) {
    if (!given[slot]) continue;
    const char* text = value[slot].c_str();
    char* end = nullptr;
    errno = 0;
    const long k = std::strtol(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != 0 || errno != 0 || k < 1 || k > 100) {
      exitCode = usage((std::string(slot == 6 ? "bad --case \"" : "bad --combination \"") + printableName(value[slot]) +
                        "\" (a number from 1 expected)")
                           .c_str());
      return true;
    }
    if (slot == 6) o.picture.loadCase = static_cast<int32_t>(k);
    else o.combination = static_cast<int32_t>(k);
  }
  // Nothing else asked for: the report on standard output, as always.
  if (!given[1] && !given[2] && !given[3]) o.report = "-";
  // No output may replace the input or another output of the run (by any
  // name: a link, a second hard link, /dev/stdout for "-").
  {
    const struct {
      const char* option;
      const std::string& path;
    } outputs[] = {{"-o", o.report}, {"--json", o.json}, {"--plot", o.plot}};
    // (the input is a name even when it is "-")
    auto same = [](const std::string& file, const std::string& output) {
      return output == "-" ? namesDescriptor(file, STDOUT_FILENO) : sameTarget(file, output);
    };
    auto shown = [](const char* option, const std::string& path) {
      return path == "-" ? std::string("standard output") : option + (" " + printableName(path));
    };
    for (std::size_t k = 0; k < std::size(outputs); ++k) {
      if (outputs[k].path.empty()) continue;
      if (same(o.input, outputs[k].path)) {
        exitCode = usage((shown(outputs[k].option, outputs[k].path) + " is the input file " +
                          printableName(o.input) + "; nothing is written")
                             .c_str());
        return true;
      }
      for (std::size_t j = 0; j < k; ++j)
        if (!outputs[j].path.empty() &&
            (outputs[j].path == "-" ? same(outputs[k].path, "-") : same(outputs[j].path, outputs[k].path))) {
          exitCode = usage((shown(outputs[j].option, outputs[j].path) + " and " +
                            shown(outputs[k].option, outputs[k].path) +
                            " are one file; give each output a file of its own")
                               .c_str());
          return true;
        }
    }
  }
  // A reader of the output that leaves early is an output error (exit 4),
  // not the end of the program by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  exitCode = runBatch(o);
  return true;
}
