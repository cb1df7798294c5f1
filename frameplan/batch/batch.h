// Command-line batch mode: frameplan --analyse IN.RMA [-o OUT.RMA|-]
// [--json FILE|-] [--plot FILE.svg|FILE.png [--diagrams NQMD] [--size WxH]]
// [--case K|--combination K]; many schemes in one process with
// --analyse A.RMA B.RMA … or --analyse - (names on standard input) and
// --json-lines FILE|- or -o DIR/; --help and --version. Everything else
// belongs to the window program.
#pragma once

// Handles the batch options. Returns true when it took care of the command
// line (exitCode is then the program's exit code), false when the window
// program should run.
bool batchDispatch(int argc, char** argv, int& exitCode);
