// The analysis as the user starts it: scheme check, assembly, supports,
// Gaussian elimination without pivoting, reactions and element forces.
// It reaches the status line and the keyboard only through analysisHooks,
// which the window program and the batch mode fill differently.
#pragma once

#include <cstdint>
#include <string>

struct AnalysisHooks {
  // Writes a CP866 text on status line 0 or 1.
  void (*statusLine)(int16_t line, const std::string& cp866Text) = nullptr;
  // Waits for one key (after a message the user must see).
  uint8_t (*waitKey)() = nullptr;
  // Handles a waiting key, if any, without waiting (view commands keep working).
  void (*pollKeys)() = nullptr;
};

extern AnalysisHooks analysisHooks;

// How the last analysis ended. The window program ignores it (the messages
// were shown on the status line); the batch mode turns it into its exit code.
enum class AnalysisOutcome : uint8_t {
  solved,
  schemeError,  // the scheme check found errors, or the tables are overfull
  zeroLength,   // an element whose nodes coincide
  singular,     // zero pivot: the frame is a mechanism
  overflow,     // a number beyond the Real48 or float range
  fileError,    // MAT.TMP missing, or a record could not be read or written
};

// The whole analysis on the program's model and store.
AnalysisOutcome runAnalysis();

// Number of errors found (0 = the scheme can be analysed); each is shown with
// a key wait.
int16_t checkScheme();

// Elimination on the store and nodalDisplacement for n equations. The model
// holds one load case, so one right-hand side is eliminated whatever h says.
// False when it stopped on a zero pivot (message and key wait given) or on a
// store fault.
bool solveEquations(int16_t n, int16_t h);
