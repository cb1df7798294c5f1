#include "frameplan/batch/batch.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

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
    "                 [--plot FILE.svg|FILE.png [--diagrams LETTERS] [--size WxH]]\n"
    "                 [--case K|--combination K|--envelope] [-v]\n"
    "       frameplan --analyse A.RMA B.RMA ...|- [--json-lines FILE|-] [-o DIR/] [-v]\n"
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
    "      --case K           report and draw load case K alone (default: the report\n"
    "                         holds every case, the picture case 1)\n"
    "      --combination K    report and draw combination K of the load cases\n"
    "      --envelope         with --plot: draw the envelope of the combinations (of\n"
    "                         the cases when there are none); it has no report\n"
    "\n"
    "Many schemes in one process: the files after --analyse, or with '--analyse -'\n"
    "one name per line of standard input; a file that fails is reported and\n"
    "skipped, and the exit status is the worst of all.\n"
    "      --json-lines FILE  one line of JSON per scheme, naming its file ('-' for\n"
    "                         standard output, a line as each scheme is done)\n"
    "  -o DIR/                the report of each scheme into DIR, named as its input\n"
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
// Before the window's messages when many schemes are analysed: "NAME: ".
std::string noticePrefix;

std::string trimmed(std::string s) {
  std::size_t b = s.find_first_not_of(' ');
  std::size_t e = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The status line becomes standard error: progress only when asked for,
// every message the window program would wait on always.
void batchStatusLine(int16_t /*line*/, const std::string& cp866Text) {
  lastStatus = trimmed(cp866::toUtf8(cp866Text));
  if (verbose) std::fprintf(stderr, "frameplan: %s%s\n", noticePrefix.c_str(), lastStatus.c_str());
}

uint8_t batchWaitKey() {
  if (!verbose && !lastStatus.empty())
    std::fprintf(stderr, "frameplan: %s%s\n", noticePrefix.c_str(), lastStatus.c_str());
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
  std::vector<std::string> inputs;  // several schemes (or the names read from standard input)
  bool many = false;                // --analyse - , several files, --json-lines or -o DIR/
  std::string report;  // -o: a file, "-" for standard output, empty for none
  bool reportDir = false;  // -o DIR/: one report per scheme in DIR
  std::string json;    // --json: a file or "-"
  std::string jsonLines;  // --json-lines: a file or "-"
  std::string plot;    // --plot: FILE.svg or FILE.png
  bool plotSvgFile = true;
  PlotOptions picture;
  bool caseChosen = false;  // --case given
  int32_t combination = 0;  // --combination: drawn and reported instead of a case
};

// The JSON lines of many schemes: on standard output one line as soon as
// its scheme is done, into a file all of them at the end.
struct JsonLines {
  bool toStdout = false;
  bool failed = false;  // standard output could not be written
  std::string kept;
  void put(const std::string& line) {
    if (!toStdout) {
      kept += line;
      return;
    }
    if (failed) return;
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0) {
      std::fprintf(stderr, "frameplan: cannot write the JSON lines to standard output: %s\n", std::strerror(errno));
      failed = true;
    }
  }
};

// The name of a table too large for the program, and its limit.
void capacityWords(CapacityFault f, const char*& what, long& limit) {
  switch (f) {
    case CapacityFault::nodes: what = "nodes"; limit = kCapacity.nodes; return;
    case CapacityFault::elements: what = "elements"; limit = kCapacity.elements; return;
    case CapacityFault::supports: what = "support records"; limit = kCapacity.supports; return;
    case CapacityFault::materials: what = "materials"; limit = kCapacity.materials; return;
    case CapacityFault::loadCases: what = "load cases"; limit = kCapacity.loadCases; return;
    case CapacityFault::combinations: what = "combinations"; limit = kCapacity.combinations; return;
    case CapacityFault::none: break;
  }
  what = "entries";
  limit = 0;
}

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

// What the report shows: the whole scheme with every case, one case alone
// (--case), or a combination as the one case of its summed loads and
// results (--combination). Each is a scheme file of its own that reads back
// and analyses to the same results.
std::string reportOf(const BatchOptions& o, const Scheme& scheme, const Results& results) {
  if (!o.caseChosen && o.combination == 0) return schemeText(scheme.title, scheme, results);
  Scheme one = o.combination > 0 ? combinationScheme(scheme, o.combination) : scheme;
  Results values;
  values.state = results.state;
  values.diagnostics = results.diagnostics;
  if (o.combination > 0) {
    values.cases = {combinationResults(scheme, results, o.combination)};
  } else {
    one.cases = {scheme.loadCase(o.picture.loadCase)};
    one.combinations.clear();
    values.cases = {caseResultsFor(results, scheme, o.picture.loadCase)};
  }
  return schemeText(one.title, one, values);
}

// One scheme: read, analysed, its outputs written. `reportPath` is where
// its report goes (empty for none); `lines`, when given, takes its JSON line
// (a file that gives no scheme gets a line too). The exit code of the scheme.
int runScheme(const BatchOptions& o, const std::string& input, const std::string& reportPath, JsonLines* lines) {
  // The input's name as messages show it (bytes that are not UTF-8 escaped).
  const std::string shown = printableName(input);
  // A file that gives no scheme: said on standard error, and in the JSON.
  auto refused = [&](const char* outcome, const std::string& message, bool jsonToo) {
    std::fprintf(stderr, "frameplan: %s\n", message.c_str());
    if (lines) lines->put(refusalJson(&shown, outcome, message));
    if (jsonToo && !o.json.empty() && !writeOutput(o.json, refusalJson(nullptr, outcome, message), "JSON"))
      return static_cast<int>(kNoOutput);
    return static_cast<int>(kBadInput);
  };
  struct stat st;
  if (stat(input.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return refused("unreadable", "cannot open " + shown + ": it is a directory", false);
  std::string bytes;
  SchemeRead read;
  const char* failed = nullptr;
  if (readRegularInput(input, bytes, failed)) {
    read = readSchemeText(bytes);
  } else if (failed) {
    return refused("unreadable", std::string("cannot ") + failed + " " + shown + ": " + std::strerror(errno), false);
  } else {
    std::ifstream in(input, std::ios::binary);
    if (!in) return refused("unreadable", "cannot open " + shown + ": " + std::strerror(errno), false);
    read = readScheme(in);
  }
  if (!read.ok) {
    const std::string where = shown + ":" + std::to_string(read.line) + ": ";
    if (read.tooLarge == CapacityFault::none) {
      const int code = refused("malformed", where + cp866::toUtf8(read.message), false);
      // Among many, also said in English.
      if (o.many) std::fprintf(stderr, "frameplan: %s: not a scheme file that can be read; skipped\n", shown.c_str());
      return code;
    }
    // The reader's words, then the limit in English.
    std::fprintf(stderr, "frameplan: %s%s\n", where.c_str(), cp866::toUtf8(read.message).c_str());
    const char* what = nullptr;
    long limit = 0;
    capacityWords(read.tooLarge, what, limit);
    return refused("too_large", shown + ": scheme too large: " + std::to_string(read.count) + " " + what +
                                    ", at most " + std::to_string(limit),
                   true);
  }
  if (!read.note.empty())
    std::fprintf(stderr, "frameplan: %s: %s\n", shown.c_str(), cp866::toUtf8(read.note).c_str());
  Scheme scheme = std::move(read.scheme);
  // A case or combination the scheme lacks: a single run stops here; of
  // many, the scheme still gets its JSON line, only its report is refused.
  const bool beyond = o.picture.loadCase > scheme.caseCount() || o.combination > scheme.combinationCount();
  if (beyond) {
    std::fprintf(stderr, "frameplan: %s: %s %d: the scheme has %d %s\n", shown.c_str(),
                 o.combination > 0 ? "--combination" : "--case", o.combination > 0 ? o.combination : o.picture.loadCase,
                 o.combination > 0 ? scheme.combinationCount() : scheme.caseCount(),
                 o.combination > 0 ? "combinations" : "load cases");
    if (!lines) return kUsage;
  }
  // The results the file carries belong to its last analysis, not this one.
  Results results;

  // Many schemes share one store, made before the first.
  struct StoreGuard {
    bool own;
    ~StoreGuard() {
      if (own) destroyStore();
    }
  } guard{!o.many};
  if (!o.many) {
    createStoreWithFileOnDemand();
    if (!store.blocksWarning.empty()) std::fprintf(stderr, "frameplan: %s\n", store.blocksWarning.c_str());
  }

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
        std::fprintf(stderr, "frameplan: %sheld rotations (no rigid bar end): node%s %s\n", noticePrefix.c_str(),
                     found.heldRotations.size() > 1 ? "s" : "", nodes.c_str());
      }
      std::fprintf(stderr, "frameplan: %sequilibrium: largest residual %.1e of the largest load\n",
                   noticePrefix.c_str(), found.equilibriumResidual);
      std::fprintf(stderr, "frameplan: %scondition: estimate %.1e (1-norm, unit diagonal)\n", noticePrefix.c_str(),
                   found.condition);
    }
  }
  const bool solved = !tooManyNodes && outcome == AnalysisOutcome::solved;

  bool written = true;
  // The report only of a solved scheme; the JSON and the picture also tell
  // what failed.
  if (solved && !beyond && !reportPath.empty()) {
    // For a text stream: UTF-8 with the line ends of the system.
    const std::string report = reportOf(o, scheme, results);
    written &= writeOutput(reportPath, reportPath == "-" ? cp866::toUtf8(report, true) : report, "report");
  }
  if (lines) lines->put(resultsJsonLine(shown, scheme, results, outcomeKey(results, tooManyNodes)));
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
  if (beyond) return kUsage;
  return solved ? kOk : kAnalysisFailed;
}

// The last part of a file name ("" for a name ending in '/').
std::string baseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The schemes of a run of many: the names on the command line, or one per
// line of standard input (a CR before the LF taken off, empty lines
// skipped). Before anything is analysed, every output is checked: none may
// be an input, and the reports in DIR/ are named after their inputs, each
// name once. -1 when all is well, else the exit code (said on stderr).
int prepareMany(BatchOptions& o, const std::vector<std::string>& more) {
  if (o.input != "-") {
    o.inputs.reserve(more.size() + 1);
    o.inputs.push_back(o.input);
    o.inputs.insert(o.inputs.end(), more.begin(), more.end());
  } else {
    if (!more.empty()) return usage("--analyse - reads the file names from standard input; give no file besides");
    std::string text;
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        std::fprintf(stderr, "frameplan: cannot read the file names from standard input: %s\n", std::strerror(errno));
        return kBadInput;
      }
      if (got == 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
    }
    long lineNo = 0;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::size_t stop = end;
      if (stop > at && text[stop - 1] == '\r') --stop;
      ++lineNo;
      if (stop - at > PATH_MAX) {
        std::fprintf(stderr, "frameplan: standard input:%ld: a line longer than a file name can be\n", lineNo);
        return kBadInput;
      }
      if (stop > at) o.inputs.emplace_back(text, at, stop - at);
      at = end + 1;
    }
    // An empty list (a study split over more processes than it has
    // schemes) is nothing to do, not a fault.
  }
  // Every input by device and inode, to know it under any name.
  std::map<std::pair<dev_t, ino_t>, std::size_t> known;
  for (std::size_t k = 0; k < o.inputs.size(); ++k) {
    struct stat st {};
    if (::stat(o.inputs[k].c_str(), &st) == 0) known.emplace(std::pair{st.st_dev, st.st_ino}, k);
  }
  auto inputAt = [&known, &o](const struct stat& st) -> const std::string* {
    const auto it = known.find(std::pair{st.st_dev, st.st_ino});
    return it == known.end() ? nullptr : &o.inputs[it->second];
  };
  auto isInput = [&](const std::string& output, const std::string& shown) {
    struct stat st {};
    const bool out = output == "-" ? ::fstat(STDOUT_FILENO, &st) == 0 : ::stat(output.c_str(), &st) == 0;
    const std::string* input = out ? inputAt(st) : nullptr;
    if (input) usage((shown + " is the input file " + printableName(*input) + "; nothing is written").c_str());
    return input != nullptr;
  };
  if (!o.jsonLines.empty() &&
      isInput(o.jsonLines, o.jsonLines == "-" ? "standard output" : "--json-lines " + printableName(o.jsonLines)))
    return kUsage;
  if (o.reportDir) {
    struct stat st {};
    const int err = ::stat(o.report.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (err != 0) {
      std::fprintf(stderr, "frameplan: cannot write into %s: %s\n", printableName(o.report).c_str(),
                   std::strerror(err));
      return kNoOutput;
    }
    std::map<std::string, std::size_t> named;
    for (std::size_t k = 0; k < o.inputs.size(); ++k) {
      const std::string base = baseName(o.inputs[k]);
      if (base.empty() || base == "." || base == "..")
        return usage(("no report name in " + printableName(o.report) + " for " + printableName(o.inputs[k])).c_str());
      const auto [it, fresh] = named.emplace(base, k);
      if (!fresh)
        return usage((printableName(o.inputs[it->second]) + " and " + printableName(o.inputs[k]) +
                      " would both be reported as " + printableName(o.report + base) + "; nothing is written")
                         .c_str());
      const std::string target = o.report + base;
      if (isInput(target, "-o " + printableName(target))) return kUsage;
      if (!o.jsonLines.empty() && o.jsonLines != "-" && baseName(o.jsonLines) == base &&
          sameTarget(o.jsonLines, target))
        return usage(("--json-lines " + printableName(o.jsonLines) + " and -o " + printableName(target) +
                      " are one file; give each output a file of its own")
                         .c_str());
    }
  }
  return -1;
}

int runBatch(const BatchOptions& o) {
  if (!o.many) return runScheme(o, o.input, o.report, nullptr);
  // Every scheme of a run of many takes and gives back the same memory:
  // kept by the allocator rather than returned to the system and faulted in
  // again (zeroed) for the next scheme.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  JsonLines lines;
  lines.toStdout = o.jsonLines == "-";
  createStoreWithFileOnDemand();
  if (!store.blocksWarning.empty()) std::fprintf(stderr, "frameplan: %s\n", store.blocksWarning.c_str());
  int worst = kOk;
  for (const std::string& input : o.inputs) {
    noticePrefix = printableName(input) + ": ";
    lastStatus.clear();  // nothing of the scheme before
    std::string report;
    if (o.reportDir) report = o.report + baseName(input);
    const int code = runScheme(o, input, report, o.jsonLines.empty() ? nullptr : &lines);
    worst = std::max(worst, code);
    if (lines.failed) break;  // nobody reads on
  }
  noticePrefix.clear();
  destroyStore();
  if (lines.failed) return kNoOutput;
  if (!o.jsonLines.empty() && !lines.toStdout && !writeOutput(o.jsonLines, lines.kept, "JSON lines"))
    return kNoOutput;
  return worst;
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
    {"--case", 6},    {"--combination", 7}, {"--json-lines", 8},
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

  std::string value[9];
  bool given[9] = {};
  bool envelope = false;
  std::vector<std::string> more;  // further schemes after the first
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
    } else if (is(a, "--envelope")) {
      envelope = true;
    } else if (a[0] != '-' && a[0] != 0) {
      more.push_back(a);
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
  o.jsonLines = value[8];
  o.reportDir = given[1] && o.report.back() == '/';
  o.many = !more.empty() || o.input == "-" || given[8] || o.reportDir;
  if (given[8] && o.jsonLines.empty()) {
    exitCode = usage("--json-lines needs a file name, or - for standard output");
    return true;
  }
  if (o.many) {
    const char* wrong = nullptr;
    if (given[2]) wrong = "--json writes one scheme; for many give --json-lines FILE or --json-lines -";
    else if (given[3]) wrong = "--plot draws one scheme; give one input file";
    else if (given[1] && !o.reportDir) wrong = "-o with many schemes needs a directory ending in '/' (-o DIR/)";
    else if (!given[1] && !given[8]) wrong = "many schemes need --json-lines FILE|- or -o DIR/";
    if (wrong) {
      exitCode = usage(wrong);
      return true;
    }
  }
  // What -o and --plot show; the JSON always holds every case, combination
  // and the envelope.
  const bool shows = given[3] || given[1] || (!given[2] && !given[8]);
  if ((given[6] || given[7] || envelope) && !shows) {
    exitCode = usage((std::string(given[6] ? "--case" : given[7] ? "--combination" : "--envelope") +
                      " chooses what -o and --plot show; the JSON always holds every case, combination "
                      "and the envelope")
                         .c_str());
    return true;
  }
  if (int(given[6]) + int(given[7]) + int(envelope) > 1) {
    exitCode = usage("choose one of --case, --combination and --envelope");
    return true;
  }
  if (envelope && (given[1] || !given[3])) {
    exitCode = usage("--envelope has no .RMA report (it is no one state of loads and results); draw it with "
                     "--plot, or take its least and largest values from --json (\"envelope\")");
    return true;
  }
  o.picture.envelope = envelope;
  for (int slot : {6, 7}) {
    if (!given[slot]) continue;
    const char* text = value[slot].c_str();
    char* end = nullptr;
    errno = 0;
    const long k = std::strtol(text, &end, 10);
    const long most = slot == 6 ? kCapacity.loadCases : kCapacity.combinations;
    if (*text < '0' || *text > '9' || *end != 0 || errno != 0 || k < 1 || k > most) {
      exitCode = usage((std::string(slot == 6 ? "bad --case \"" : "bad --combination \"") + printableName(value[slot]) +
                        "\" (a number from 1 expected)")
                           .c_str());
      return true;
    }
    if (slot == 6) o.picture.loadCase = static_cast<int32_t>(k);
    else o.combination = o.picture.combination = static_cast<int32_t>(k);
  }
  o.caseChosen = given[6];
  // A reader of the output that leaves early is an output error (exit 4),
  // not the end of the program by SIGPIPE.
  if (o.many) {
    std::signal(SIGPIPE, SIG_IGN);
    const int refusedCode = prepareMany(o, more);
    exitCode = refusedCode >= 0 ? refusedCode : runBatch(o);
    return true;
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
