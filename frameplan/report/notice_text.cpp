/*
 * Words the notices of an analysis as status lines and connects them to the window or the batch.
 * analyseWithStatus hands analyse a Progress whose callbacks get the caller's StatusHooks back
 * through the untyped context pointer. A notice passes through statusNotice to noticeLines, which
 * picks the text and the line number, and the lines are then written before the key wait. The
 * texts are CP866, one byte per character, so the list builders can measure room on the line with
 * size().
 */
#include "frameplan/report/notice_text.h"

#include <cstdio>

#include "frameplan/common/cp866.h"
#include "frameplan/files/scheme_file.h"

namespace {

// Node lists of the status line: as many as fit the line (91 characters at
// the smallest window), then an ellipsis.
constexpr std::size_t kStatusRoom = 90;

std::string directionsText(uint8_t moves) {
  std::string t;
  // The separator depends on what is already in the text, so X and rotation without Y still give
  // one comma between them.
  auto add = [&t](const std::string& d) { t += (t.empty() ? "" : ", ") + d; };
  if (moves & kMovesX) add("X");
  if (moves & kMovesY) add("Y");
  if (moves & kMovesRZ) add(std::string("поворот"_cp));
  return t;
}

// "Механизм: узел 3 (X, Y), узел 4 (X, Y)" after `head`.
std::string mechanismText(const Diagnostics& res, std::string head = std::string(" Механизм:"_cp)) {
  std::string t = std::move(head);
  for (std::size_t k = 0; k < res.mechanism.size(); ++k) {
    const std::string item = std::string(k > 0 ? "," : "") + std::string(" узел "_cp) +
                             std::to_string(res.mechanism[k].node) + " (" +
                             directionsText(res.mechanism[k].directions) + ")";
    // An entry goes in whole or not at all. Up to 86 characters of text plus the 5 of the ellipsis
    // make 91, the width named above. With the default head of 10 characters and entries like "
    // узел 3 (X, Y)", five one-digit nodes reach 84 and a sixth is replaced by the ellipsis.
    if (t.size() + item.size() > kStatusRoom - 4) {
      t += ", ...";
      break;
    }
    t += item;
  }
  return t;
}

// "Повороты узлов 2, 5, 7 закреплены: к ним не примыкают жесткие концы стержней".
std::string heldRotationText(const Diagnostics& res) {
  const bool one = res.heldRotations.size() == 1;
  const std::string tail = one ? std::string(" закреплен: к нему не примыкают жесткие концы стержней"_cp)
                               : std::string(" закреплены: к ним не примыкают жесткие концы стержней"_cp);
  const std::string head = one ? std::string(" Поворот узла "_cp) : std::string(" Повороты узлов "_cp);
  std::string list;
  for (std::size_t k = 0; k < res.heldRotations.size(); ++k) {
    const std::string item = (k > 0 ? ", " : "") + std::to_string(res.heldRotations[k]);
    // The tail follows the list, so its length is counted before each number is accepted. The
    // plural head and tail take 70 characters, which leaves 16 for the list: nodes 1 to 6 just
    // fit, and a seventh becomes the ellipsis.
    if (head.size() + list.size() + item.size() + tail.size() > kStatusRoom - 4) {
      list += ", ...";
      break;
    }
    list += item;
  }
  return head + list + tail;
}

std::string storeFaultText(StoreFault f) {
  switch (f) {
    case StoreFault::overflow: return std::string(" Переполнение: число вне допустимого диапазона. Расчет прерван"_cp);
    case StoreFault::fileMissing:
      return std::string(" Файл MAT.TMP не создан: матрица не помещается в память. Расчет прерван"_cp);
    case StoreFault::fileRead: return std::string(" Ошибка чтения файла MAT.TMP. Расчет прерван"_cp);
    case StoreFault::fileWrite: return std::string(" Ошибка записи в файл MAT.TMP. Расчет прерван"_cp);
    case StoreFault::none: break;
  }
  return std::string();
}

}  // namespace

NoticeLines noticeLines(const Notice& n, const Diagnostics& found) {
  NoticeLines out;
  // NoticeLines has room for two lines and this does not test for it, so no case below may add
  // more than two.
  auto add = [&out](int16_t line, std::string text) {
    out.line[out.count] = line;
    out.text[out.count] = std::move(text);
    ++out.count;
  };
  using K = Notice::Kind;
  switch (n.kind) {
    case K::tooLarge: {
      // The table that is too large and its limit, when the notice names them.
      static constexpr std::string_view kTables[] = {"", " узлов"_cp, " элементов"_cp, " опор"_cp,
                                                     " материалов"_cp, " случаев нагружения"_cp, " сочетаний"_cp};
      std::string text(" Схема не помещается в таблицы программы"_cp);
      // The words stand in the order of CapacityFault, nodes 1 to combinations 6, so a new table
      // needs both a word above and a wider range here. Item 1 with value 10000 adds ": узлов
      // больше 10000"; without a usable item and value the general sentence stands alone.
      if (n.value > 0 && n.item >= 1 && n.item <= 6)
        text += std::string(":"_cp) + std::string(kTables[n.item]) + std::string(" больше "_cp) + std::to_string(n.value);
      add(0, std::move(text));
      break;
    }
    case K::badNodeReference:
      add(0, std::string(" Элемент"_cp) + intText(n.item, 5) + std::string("  Узел"_cp) + intText(n.value, 5) +
                 std::string("  Номер узла выходит за границы"_cp));
      break;
    case K::unusedNode: add(0, std::string(" Узел"_cp) + intText(n.item, 5) + std::string(" не связан с элементами"_cp)); break;
    case K::zeroLength:
      add(0, std::string(" ***   nulewaq dlina stervnq "_cp) + std::to_string(n.item) + std::string("   ***"_cp));
      break;
    case K::badSupport:
      add(0, std::string(" Ошибка в граничных условиях. Опора "_cp) + intText(n.item, 3) +
                 std::string(" Направление "_cp) + intText(n.value, 4));
      break;
    case K::storeFault: add(0, storeFaultText(n.fault)); break;
    case K::zeroPivot: add(1, std::string(" Система не имеет решения"_cp)); break;
    case K::mechanism:
      add(0, mechanismText(found));
      add(1, std::string(" Система не имеет решения"_cp));
      break;
    case K::equilibrium:
    case K::notBalanced: {
      char digits[32];
      // An item within the case residuals names a load case: with three of them, item 2 reads
      // index 1 and the text says which case it is. Any other item falls back to the residual of
      // the whole analysis and names no case.
      const bool named = n.item > 0 && n.item <= static_cast<int32_t>(found.caseResiduals.size());
      std::snprintf(digits, sizeof digits, "%.1e",
                    named ? found.caseResiduals[static_cast<std::size_t>(n.item - 1)] : found.equilibriumResidual);
      add(0, std::string(" Равновесие узлов не выполнено"_cp) +
                 (named ? std::string(" (нагружение "_cp) + std::to_string(n.item) + ")" : std::string()) +
                 std::string(": невязка "_cp) + digits +
                 std::string(" от наибольшей нагрузки"_cp) +
                 (n.kind == K::notBalanced ? std::string(". Расчет прерван"_cp) : std::string()));
      break;
    }
    case K::nearMechanism:
      add(0, mechanismText(found, std::string(" Почти механизм:"_cp)));
      add(1, std::string(" Решение зависит от последних знаков исходных данных"_cp));
      break;
    case K::heldRotations: add(1, heldRotationText(found)); break;
  }
  return out;
}

// Any phase but forward is worded as the back substitution, which shows the current equation and
// leaves out the total.
std::string stepText(Phase phase, int32_t done, int32_t total) {
  if (phase == Phase::forward)
    return std::string(" Прямой ход. Уравнений "_cp) + intText(total, 4) + std::string(" Уравнение "_cp) + intText(done, 4);
  return std::string(" Обратный ход. Уравнение "_cp) + intText(done, 4);
}

namespace {

// Calls the hook without a null test, because analyseWithStatus installs this callback only when
// pollKeys is set; statusStep relies on the same for statusLine.
void statusPoll(void* c) { static_cast<const StatusHooks*>(c)->pollKeys(); }

void statusStep(void* c, Phase phase, int32_t done, int32_t total) {
  static_cast<const StatusHooks*>(c)->statusLine(0, stepText(phase, done, total));
}

// Installed whatever the hooks hold, so each one is tested here. The key that waitKey returns is
// not used.
void statusNotice(void* c, const Notice& n, const Diagnostics& found) {
  const auto* h = static_cast<const StatusHooks*>(c);
  const NoticeLines lines = noticeLines(n, found);
  for (int k = 0; k < lines.count; ++k)
    if (h->statusLine) h->statusLine(lines.line[k], lines.text[k]);
  if (h->waitKey) h->waitKey();
}

}  // namespace

Analysis analyseWithStatus(const Scheme& scheme, const AnalysisOptions& options, const StatusHooks& hooks) {
  Progress p;
  // The context pointer is not const, hence the cast; the callbacks turn it back to const and
  // change nothing in the hooks. It points at the caller's object, which must live until analyse
  // returns.
  p.context = const_cast<StatusHooks*>(&hooks);
  if (hooks.pollKeys) p.poll = statusPoll;
  // Progress needs both the flag and a status line to write on; switching the flag off silences
  // the steps but not the notices.
  if (hooks.statusLine && hooks.progress) p.step = statusStep;
  p.notice = statusNotice;
  return analyse(scheme, options, p);
}
