/*
 * Runs an analysis from the command line without opening the window. The arguments are sorted
 * first into a help or version request, a batch run or neither; only a batch run goes on to read
 * the scheme, create the matrix store, run the analysis and write the report. The scheme, the
 * results and the store are globals shared with the analysis code, so the order of these steps
 * matters. Reports and help go to standard output and messages to standard error, so a piped
 * report stays free of them.
 */
#include "frameplan/app/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "frameplan/analysis/analysis_results.h"
#include "frameplan/analysis/analysis_run.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/app/safe_file.h"
#include "frameplan/common/cp866.h"
#include "frameplan/model/frame_model.h"
#include "frameplan/model/scheme_file.h"

namespace {

const char kHelp[] =
    "Usage: frameplan [OPTION]...\n"
    "Plane frame analysis by the finite element method (Kalvora, version 2.1).\n"
    "\n"
    "Without these options frameplan opens its window; any other parameter\n"
    "only skips the help screen at start-up.\n"
    "\n"
    "  --analyse IN.RMA       analyse the scheme in IN.RMA and write the report in\n"
    "                         the .RMA layout to standard output (CP866 with CR LF;\n"
    "                         UTF-8 when standard output is a terminal)\n"
    "  -o, --output OUT.RMA   with --analyse: write the report to OUT.RMA instead\n"
    "  -v, --verbose          with --analyse: also show the progress messages\n"
    "  -h, --help             show this help and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n"
    "Messages go to standard error in UTF-8. The stiffness matrix is kept in\n"
    "memory up to 380 blocks of 512 entries and overflows into MAT.TMP in the\n"
    "current directory; KALVORA_MATRIX_BLOCKS=N (1..380) limits the blocks.\n"
    "\n"
    "Exit status: 0 success; 1 the analysis failed (scheme error, mechanism,\n"
    "overflow, MAT.TMP failure, too many nodes); 2 wrong usage; 3 the input file\n"
    "cannot be read or is malformed; 4 the report could not be written.\n";

const char kVersion[] = "frameplan (Kalvora) 2.1\n";

// The process exit codes; they must agree with the "Exit status" paragraph of kHelp.
enum Exit { kOk = 0, kAnalysisFailed = 1, kUsage = 2, kBadInput = 3, kNoOutput = 4 };

bool verbose = false;
// The latest status text, kept even when it is not shown, so that batchWaitKey can still print it
// if the analysis stops on it.
std::string lastStatus;  // UTF-8

// Strips blanks at both ends: for "  ab " b is 2 and e is 3, giving the two characters "ab". Text
// of blanks only has no first non-blank and gives an empty string.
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

// Stands in for a key press and never blocks: it returns 13 at once. A quiet run prints the
// pending status here, while a verbose one has already shown it in batchStatusLine. Clearing it
// keeps a second wait with no new status from repeating the message.
uint8_t batchWaitKey() {
  if (!verbose && !lastStatus.empty()) std::fprintf(stderr, "frameplan: %s\n", lastStatus.c_str());
  lastStatus.clear();
  return 13;
}

void batchPollKeys() {}

// Returns the exit code so that a caller can report the error and set its result in one statement.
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
  }
  // Reached only by a value that is none of the enumerators above; the switch has no default.
  return "failed";
}

// "node 3 moves in X, Y; node 4 moves in rotation".
std::string mechanismMotion() {
  // The mechanism arrays are read from index 1. The directions are bit flags, so one node can name
  // several: X and rotation together give "node 3 moves in X, rotation".
  std::string text;
  for (int k = 1; k <= analysisResults.mechanismNodeCount; ++k) {
    const uint8_t d = analysisResults.mechanismDirections[k];
    std::string dirs;
    if (d & kMovesX) dirs += "X";
    if (d & kMovesY) dirs += std::string(dirs.empty() ? "" : ", ") + "Y";
    if (d & kMovesRZ) dirs += std::string(dirs.empty() ? "" : ", ") + "rotation";
    text += (k > 1 ? "; node " : "node ") + std::to_string(analysisResults.mechanismNode[k]) + " moves in " + dirs;
  }
  return text;
}

// The report replaces an earlier one only when it was written completely.
bool writeReportFile(const std::string& path, const std::string& text, std::string& error) {
  // The result is 0 on success and otherwise an error number that strerror can put into words;
  // `error` is left alone on success.
  const int err = writeFileSafely(path, text);
  if (err != 0) error = std::strerror(err);
  return err == 0;
}

int runBatch(const std::string& input, const std::string& output) {
  // The model is global, so it is reset and given its defaults before the file is read into it.
  model = FrameModel{};
  setModelDefaults();

  // Opening a directory for reading can succeed on POSIX systems and fail only at the first read,
  // so it is caught here with a message of its own.
  struct stat st;
  if (stat(input.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "frameplan: cannot open %s: it is a directory\n", input.c_str());
    return kBadInput;
  }
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "frameplan: cannot open %s: %s\n", input.c_str(), std::strerror(errno));
    return kBadInput;
  }
  SchemeReadResult read = readScheme(in);
  if (!read.ok) {
    std::fprintf(stderr, "frameplan: %s:%d: %s\n", input.c_str(), read.line,
                 cp866::toUtf8(read.message).c_str());
    return kBadInput;
  }
  if (!read.note.empty())
    std::fprintf(stderr, "frameplan: %s: %s\n", input.c_str(), cp866::toUtf8(read.note).c_str());

  createStore();
  if (!store.blocksWarning.empty()) std::fprintf(stderr, "frameplan: %s\n", store.blocksWarning.c_str());
  // Destroys the store on every return below, the failures included. It must stay after
  // createStore, so that the returns above never destroy a store that was not created.
  struct StoreGuard {
    ~StoreGuard() { destroyStore(); }
  } guard;

  if (model.nodeCount > model.maxNodes) {
    std::fprintf(stderr, "frameplan: %s: %d nodes, but the matrix store takes at most %d\n", input.c_str(),
                 model.nodeCount, model.maxNodes);
    return kAnalysisFailed;
  }

  // The hooks are set only around the run and put back to their defaults right after it, before
  // any of the returns that follow.
  analysisHooks.statusLine = batchStatusLine;
  analysisHooks.waitKey = batchWaitKey;
  analysisHooks.pollKeys = batchPollKeys;
  const AnalysisOutcome outcome = runAnalysis();
  analysisHooks = AnalysisHooks{};
  // Tested before the general failure below, because here the message can name the moving nodes
  // and their directions, where outcomeText has only a fixed phrase.
  if (analysisResults.state == ResultsState::mechanism) {
    std::fprintf(stderr, "frameplan: %s: the frame is a mechanism: %s\n", input.c_str(), mechanismMotion().c_str());
    return kAnalysisFailed;
  }
  if (outcome == AnalysisOutcome::solved && verbose) {
    if (analysisResults.heldRotationCount > 0) {
      std::string nodes;
      for (int k = 1; k <= analysisResults.heldRotationCount; ++k)
        nodes += (k > 1 ? ", " : "") + std::to_string(analysisResults.heldRotation[k]);
      std::fprintf(stderr, "frameplan: held rotations (no rigid bar end): node%s %s\n",
                   analysisResults.heldRotationCount > 1 ? "s" : "", nodes.c_str());
    }
    std::fprintf(stderr, "frameplan: equilibrium: largest residual %.1e of the largest load\n",
                 analysisResults.equilibriumResidual);
  }
  if (outcome != AnalysisOutcome::solved) {
    std::fprintf(stderr, "frameplan: %s: analysis failed: %s\n", input.c_str(), outcomeText(outcome));
    return kAnalysisFailed;
  }

  // The report is built whole in memory, and only after a solved analysis, so a failed run never
  // touches the output file.
  std::ostringstream report;
  writeScheme(report, model.title);
  if (!output.empty()) {
    std::string error;
    if (!writeReportFile(output, report.str(), error)) {
      std::fprintf(stderr, "frameplan: cannot write %s: %s\n", output.c_str(), error.c_str());
      return kNoOutput;
    }
    return kOk;
  }
  // A terminal shows UTF-8; a pipe or a file gets the .RMA bytes themselves.
  const std::string text = isatty(STDOUT_FILENO) ? cp866::toUtf8(report.str()) : report.str();
  // The flush belongs to the test: fwrite may only fill the buffer, and an error such as a full
  // disk can then show up first when the buffer is written out.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "frameplan: cannot write the report to standard output\n");
    return kNoOutput;
  }
  return kOk;
}

bool is(const char* a, const char* name) { return std::strcmp(a, name) == 0; }

}  // namespace

// True means the command line was dealt with here and exitCode is set; false leaves exitCode
// untouched and the program to the caller. Wrong usage also returns true, with exit code 2.
bool batchDispatch(int argc, char** argv, int& exitCode) {
  if (argc < 2) return false;
  // --help and --version anywhere on the command line, as with any tool; the
  // value after an option that takes one is a name, not an option.
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (is(a, "--analyse") || is(a, "--analyze") || is(a, "-o") || is(a, "--output") || is(a, "--script") ||
        is(a, "--size")) {
      // Steps over the option's value, so "-o --help" names a file called --help and does not show
      // the help.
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

  std::string input, output;
  // Reset here because the flag is a global that an earlier call may have left on.
  verbose = false;
  bool haveInput = false, haveOutput = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (is(a, "--analyse") || is(a, "--analyze") || is(a, "-o") || is(a, "--output")) {
      // Tells the two kinds apart by their letters: "--analyse" has 'a' at index 2 and "--output"
      // has 'o', while "-o" already fails at index 1.
      const bool isInput = a[1] == '-' && a[2] == 'a';
      // The option is the last argument, so there is no value to take. When an option is repeated,
      // the last value wins.
      if (i + 1 >= argc) {
        exitCode = usage((std::string("option ") + a + " needs a file name").c_str());
        return true;
      }
      (isInput ? input : output) = argv[++i];
      (isInput ? haveInput : haveOutput) = true;
    } else if (std::strncmp(a, "--analyse=", 10) == 0 || std::strncmp(a, "--analyze=", 10) == 0) {
      // Both spellings with the equals sign are 10 characters long, so the name starts at the same
      // place; for "--output=" it is 9.
      input = a + 10;
      haveInput = true;
    } else if (std::strncmp(a, "--output=", 9) == 0) {
      output = a + 9;
      haveOutput = true;
    } else if (is(a, "-v") || is(a, "--verbose")) {
      verbose = true;
    } else {
      exitCode = usage((std::string("unknown option with --analyse: ") + a).c_str());
      return true;
    }
  }
  if (!haveInput || input.empty()) {
    exitCode = usage("--analyse needs the name of a .RMA file");
    return true;
  }
  // An empty `output` means standard output to runBatch, so an empty name given explicitly has to
  // be refused here; haveOutput tells the two cases apart.
  if (haveOutput && output.empty()) {
    exitCode = usage("-o needs a file name");
    return true;
  }
  exitCode = runBatch(input, output);
  return true;
}
