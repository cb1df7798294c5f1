// The words for what an analysis reports: the status-line texts of the
// window (CP866), which the batch mode prints on standard error in UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "frameplan/analysis/analyse.h"

// The status lines of one notice, in the order they are written; the user
// then presses a key (the batch goes on).
struct NoticeLines {
  int count = 0;
  int16_t line[2] = {0, 0};
  std::string text[2];
};
NoticeLines noticeLines(const Notice& notice, const Diagnostics& found);

// The progress of the elimination on status line 0.
std::string stepText(Phase phase, int32_t done, int32_t total);

// The analysis worded on status lines: every notice written on its lines
// followed by a key wait, the progress of the elimination on line 0 when
// `progress` is set. The window fills these with its status line and
// keyboard, the batch with standard error.
struct StatusHooks {
  void (*statusLine)(int16_t line, const std::string& cp866Text) = nullptr;
  uint8_t (*waitKey)() = nullptr;
  void (*pollKeys)() = nullptr;
  bool progress = true;
};
Analysis analyseWithStatus(const Scheme& scheme, const AnalysisOptions& options, const StatusHooks& hooks);
