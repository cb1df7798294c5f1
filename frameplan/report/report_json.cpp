#include "frameplan/report/report_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "frameplan/analysis/combinations.h"

#include "frameplan/common/cp866.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kDirection[4] = {"", "X", "Y", "RZ"};

}  // namespace

const char* outcomeKey(const Results& r, bool tooManyNodes) {
  if (tooManyNodes) return "too_many_nodes";
  // A node joined to no element is a scheme error (its free motion is
  // named all the same).
  if (r.diagnostics.outcome == AnalysisOutcome::schemeError) return "scheme_error";
  if (r.diagnostics.outcome == AnalysisOutcome::nearMechanism) return "near_mechanism";
  if (r.state == ResultsState::mechanism) return "mechanism";
  switch (r.diagnostics.outcome) {
    case AnalysisOutcome::solved: return "solved";
    case AnalysisOutcome::schemeError: return "scheme_error";
    case AnalysisOutcome::zeroLength: return "zero_length";
    case AnalysisOutcome::singular: return "zero_pivot";
    case AnalysisOutcome::overflow: return "overflow";
    case AnalysisOutcome::fileError: return "file_error";
    case AnalysisOutcome::nearMechanism: return "near_mechanism";
    case AnalysisOutcome::notBalanced: return "not_balanced";
  }
  return "failed";
}

BlockLoads blockLoads(const Scheme& s, const std::vector<double>& factors) {
  BlockLoads l;
  l.known = true;
  l.nodal.assign(static_cast<std::size_t>(s.nodeCount()), {0, 0, 0});
  l.member.assign(static_cast<std::size_t>(s.elementCount()), {0, 0, 0, 0});
  l.prescribed.assign(static_cast<std::size_t>(s.supportCount()), 0);
  for (int c = 1; c <= s.caseCount(); ++c) {
    const double f = factors[static_cast<std::size_t>(c - 1)];
    if (f == 0) continue;
    for (int p = 1; p <= s.nodeCount(); ++p)
      for (int d = 1; d <= 3; ++d)
        l.nodal[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(d - 1)] +=
            f * static_cast<double>(nodalLoadOf(s, c, p, d));
    for (int e = 1; e <= s.elementCount(); ++e) {
      const MemberLoad w = memberLoadOf(s, c, e);
      const float q[4] = {w.qx1, w.qy1, w.qx2, w.qy2};
      for (std::size_t k = 0; k < 4; ++k) l.member[static_cast<std::size_t>(e - 1)][k] += f * static_cast<double>(q[k]);
    }
    for (int k = 1; k <= s.supportCount(); ++k)
      l.prescribed[static_cast<std::size_t>(k - 1)] += f * static_cast<double>(supportDisplacementOf(s, c, k));
  }
  return l;
}

std::vector<double> unitFactors(const Scheme& s, int c) {
  std::vector<double> f(static_cast<std::size_t>(s.caseCount()), 0.0);
  f[static_cast<std::size_t>(c - 1)] = 1;
  return f;
}

namespace {

using Loads = BlockLoads;

// The JSON text written as it is made, in the layout of nlohmann's dump
// (indented by two, or compact), without a tree of every row in between:
// numbers by the library's own formatting, user texts escaped by the
// library, so the bytes are those of the dump of the same tree.
class Writer {
 public:
  // The room of the last text made in this thread taken at once: a run
  // of many schemes makes texts of much the same length, which would
  // otherwise be copied as often as the buffer doubles.
  explicit Writer(bool indented) : indented_(indented) {
    buf_.resize(lastSize());
    open_.reserve(16);
  }

  std::size_t size() const { return size_; }
  // Where the text of the next member of the open object will begin (after
  // its separator and indentation).
  std::size_t nextMember() const {
    std::size_t at = size_;
    if (open_.empty()) return at;
    if (!open_.back()) ++at;
    if (indented_) at += 1 + 2 * open_.size();
    return at;
  }
  // The whole text, followed by a line end.
  std::string finish() {
    put('\n');
    lastSize() = size_ + size_ / 8;
    buf_.resize(size_);
    return std::move(buf_);
  }

  // A key: the program's own ASCII names, written without escaping.
  template <std::size_t N>
  Writer& key(const char (&k)[N]) {
    // The name's length known here: copied without a call.
    return key(k, std::integral_constant<std::size_t, N - 1>{});
  }
  Writer& key(std::string_view k) { return key(k.data(), k.size()); }
  template <class Length>
  [[gnu::always_inline]] Writer& key(const char* k, Length length) {
    const std::size_t n = length;
    element();
    char* p = room(n + 4);
    *p++ = '"';
    std::memcpy(p, k, n);
    p += n;
    *p++ = '"';
    *p++ = ':';
    if (indented_) *p++ = ' ';
    size_ = static_cast<std::size_t>(p - buf_.data());
    afterKey_ = true;
    return *this;
  }
  void beginObject() { open('{'); }
  void endObject() { close('}'); }
  void beginArray() { open('['); }
  void endArray() { close(']'); }

  // A double: null when not finite, as the dump writes it.
  [[gnu::always_inline]] void number(double v) {
    value();
    if (!std::isfinite(v)) {
      put("null", 4);
      return;
    }
    // The same values come again and again (a bar's end values at its
    // stations, a case's values in the envelope): each text is remembered
    // by the value's bits.
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Remembered& r = remembered_[(bits * 0x9E3779B97F4A7C15ull) >> (64 - kRememberedBits)];
    if (r.length == 0 || r.bits != bits) {
      char buf[64];
      const char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, v);
      const auto n = static_cast<std::size_t>(end - buf);
      if (n > sizeof r.text) {
        put(buf, n);
        return;
      }
      r.bits = bits;
      r.length = static_cast<std::uint8_t>(n);
      std::memcpy(r.text, buf, n);
    }
    // The whole entry at once, then as far as the text goes.
    std::memcpy(room(sizeof r.text), r.text, sizeof r.text);
    size_ += r.length;
  }
  void integer(long long v) {
    value();
    char* p = room(24);
    size_ = static_cast<std::size_t>(std::to_chars(p, p + 24, v).ptr - buf_.data());
  }
  void boolean(bool v) {
    value();
    if (v)
      put("true", 4);
    else
      put("false", 5);
  }
  void null() {
    value();
    put("null", 4);
  }
  // Invalid bytes in a text are replaced, never thrown about.
  void string(std::string_view s) {
    value();
    // Printable ASCII without quote or backslash is written as it is.
    if (std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; })) {
      put('"');
      put(s.data(), s.size());
      put('"');
      return;
    }
    const std::string escaped = Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace);
    put(escaped.data(), escaped.size());
  }
  // The members written from `from` to `to` (`"key":value,…`) again, into
  // the open object.
  void repeat(std::size_t from, std::size_t to) {
    element();
    const std::size_t n = to - from;
    char* p = room(n);
    std::memcpy(p, buf_.data() + from, n);
    size_ += n;
  }

 private:
  // At least n bytes free at the end; where they begin.
  [[gnu::always_inline]] char* room(std::size_t n) {
    // The room is filled a little at a time, just before it is written
    // (the capacity grows by itself).
    if (size_ + n > buf_.size()) buf_.resize(size_ + n + 65536);
    return buf_.data() + size_;
  }
  [[gnu::always_inline]] void put(const char* s, std::size_t n) {
    std::memcpy(room(n), s, n);
    size_ += n;
  }
  [[gnu::always_inline]] void put(char c) {
    *room(1) = c;
    ++size_;
  }
  // Before a member or an array element: the separator and the indentation.
  [[gnu::always_inline]] void element() {
    if (open_.empty()) return;
    const std::size_t depth = open_.size();
    char* p = room(2 * depth + 2 + kIndent);
    if (open_.back())
      open_.back() = 0;
    else
      *p++ = ',';
    if (indented_) {
      *p++ = '\n';
      p = indent(p, depth);
    }
    size_ = static_cast<std::size_t>(p - buf_.data());
  }
  // The indentation of `depth` levels at p (room for kIndent more bytes
  // needed); past its end.
  static constexpr std::size_t kIndent = 32;
  static char* indent(char* p, std::size_t depth) {
    static constexpr char spaces[kIndent + 1] = "                                ";
    if (2 * depth <= kIndent) {
      std::memcpy(p, spaces, kIndent);
    } else {
      std::memset(p, ' ', 2 * depth);
    }
    return p + 2 * depth;
  }
  [[gnu::always_inline]] void value() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    element();
  }
  void open(char c) {
    value();
    put(c);
    open_.push_back(1);
  }
  void close(char c) {
    const bool empty = open_.back();
    open_.pop_back();
    if (!empty && indented_) {
      const std::size_t depth = open_.size();
      char* p = room(2 * depth + 1 + kIndent);
      *p++ = '\n';
      size_ = static_cast<std::size_t>(indent(p, depth) - buf_.data());
    }
    put(c);
  }

  static std::size_t& lastSize() {
    thread_local std::size_t size = 0;
    return size;
  }

  static constexpr int kRememberedBits = 11;
  struct Remembered {
    std::uint64_t bits = 0;
    char text[23] = {};
    std::uint8_t length = 0;  // 0: empty
  };

  bool indented_;
  bool afterKey_ = false;
  std::vector<unsigned char> open_;  // per open object or array: 1 while nothing is in it yet
  std::string buf_;         // the text up to size_, then room
  std::size_t size_ = 0;
  std::vector<Remembered> remembered_ = std::vector<Remembered>(std::size_t{1} << kRememberedBits);
};

// A float of the model exactly as the analysis used it.
void exact(Writer& w, float v) { w.number(static_cast<double>(v)); }
void result(Writer& w, bool have, double v) {
  if (have) {
    w.number(v);
  } else {
    w.null();
  }
}
void load(Writer& w, const Loads& l, double v) { result(w, l.known, v); }

constexpr const char* kTables[3] = {"nodes", "elements", "supports"};

// The rows of the nodes, elements and supports of one set of results as
// the three keys "nodes", "elements", "supports" of the open object.
void writeTables(Writer& w, const Scheme& scheme, const CaseResults& values, const Loads& loads, bool have) {
  w.key(kTables[0]).beginArray();
  for (int p = 1; p <= scheme.nodeCount(); ++p) {
    const auto& u = values.displacements[static_cast<std::size_t>(p - 1)];
    const auto& f = loads.known ? loads.nodal[static_cast<std::size_t>(p - 1)] : std::array<double, 3>{};
    w.beginObject();
    w.key("node").integer(p);
    exact(w.key("x"), scheme.node(p).x);
    exact(w.key("y"), scheme.node(p).y);
    load(w.key("px"), loads, f[0]);
    load(w.key("py"), loads, f[1]);
    load(w.key("mz"), loads, f[2]);
    result(w.key("ux"), have, u[0]);
    result(w.key("uy"), have, u[1]);
    result(w.key("rz"), have, u[2]);
    w.endObject();
  }
  w.endArray();

  w.key(kTables[1]).beginArray();
  for (int e = 1; e <= scheme.elementCount(); ++e) {
    const ElementForces& f = values.elements[static_cast<std::size_t>(e - 1)];
    const Element& el = scheme.element(e);
    w.beginObject();
    w.key("element").integer(e);
    w.key("start").integer(refNode(el.start));
    w.key("end").integer(refNode(el.end));
    w.key("hinge_start").boolean(refHinged(el.start));
    w.key("hinge_end").boolean(refHinged(el.end));
    exact(w.key("A"), el.area);
    exact(w.key("I"), el.inertia);
    exact(w.key("E"), modulusOf(scheme, el));
    result(w.key("N"), have, f.n);
    result(w.key("Q"), have, f.q);
    result(w.key("M1"), have, f.m1);
    result(w.key("M2"), have, f.m2);
    result(w.key("M"), have, f.m);
    result(w.key("N1"), have, f.n1);
    result(w.key("N2"), have, f.n2);
    result(w.key("Q1"), have, f.q1);
    result(w.key("Q2"), have, f.q2);
    for (const auto& [key, x] : {std::pair{"M_max", f.mMax}, std::pair{"M_min", f.mMin}}) {
      w.key(key).beginObject();
      result(w.key("x"), have, x.x);
      result(w.key("value"), have, x.value);
      w.endObject();
    }
    const auto& q = loads.known ? loads.member[static_cast<std::size_t>(e - 1)] : std::array<double, 4>{};
    w.key("member_load").beginObject();
    load(w.key("qx1"), loads, q[0]);
    load(w.key("qy1"), loads, q[1]);
    load(w.key("qx2"), loads, q[2]);
    load(w.key("qy2"), loads, q[3]);
    w.endObject();
    w.key("stations").beginArray();
    if (have)
      for (const Station& st : f.stations) {
        w.beginObject();
        w.key("x").number(st.x);
        w.key("N").number(st.n);
        w.key("Q").number(st.q);
        w.key("M").number(st.m);
        w.endObject();
      }
    w.endArray();
    w.endObject();
  }
  w.endArray();

  w.key(kTables[2]).beginArray();
  for (int s = 1; s <= scheme.supportCount(); ++s) {
    const int dof = supportDof(scheme.support(s));
    const int d = supportDirection(dof);
    w.beginObject();
    w.key("support").integer(s);
    w.key("node").integer(supportNode(dof));
    w.key("direction").string(d >= 1 && d <= 3 ? kDirection[d] : "");
    load(w.key("prescribed"), loads, loads.known ? loads.prescribed[static_cast<std::size_t>(s - 1)] : 0.0);
    result(w.key("reaction"), have, values.reactions[static_cast<std::size_t>(s - 1)]);
    w.endObject();
  }
  w.endArray();
}

// The same values to the bit (-0 and 0 are written apart).
bool sameBits(const CaseResults& a, const CaseResults& b) {
  auto same = [](const auto& x, const auto& y) {
    return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof x[0]) == 0);
  };
  if (!same(a.displacements, b.displacements) || !same(a.reactions, b.reactions) ||
      a.elements.size() != b.elements.size())
    return false;
  for (std::size_t e = 0; e < a.elements.size(); ++e) {
    const ElementForces& f = a.elements[e];
    const ElementForces& g = b.elements[e];
    const double fs[] = {f.n, f.q, f.m1, f.m2, f.m, f.n1, f.n2, f.q1, f.q2, f.mMax.x, f.mMax.value, f.mMin.x, f.mMin.value};
    const double gs[] = {g.n, g.q, g.m1, g.m2, g.m, g.n1, g.n2, g.q1, g.q2, g.mMax.x, g.mMax.value, g.mMin.x, g.mMin.value};
    if (std::memcmp(fs, gs, sizeof fs) != 0 || !same(f.stations, g.stations)) return false;
  }
  return true;
}

void writeAnalysis(Writer& w, const Results& r, const char* outcome, bool have, double residual) {
  const Diagnostics& d = r.diagnostics;
  w.key("analysis").beginObject();
  w.key("outcome").string(outcome);
  result(w.key("equilibrium_residual"), have, residual);
  result(w.key("condition"), have, d.condition);
  w.key("held_rotations").beginArray();
  for (int32_t p : d.heldRotations) w.integer(p);
  w.endArray();
  w.key("mechanism").beginArray();
  if (r.state == ResultsState::mechanism) {
    for (const MovingNode& moving : d.mechanism) {
      w.beginObject();
      w.key("node").integer(moving.node);
      w.key("directions").beginArray();
      if (moving.directions & kMovesX) w.string("X");
      if (moving.directions & kMovesY) w.string("Y");
      if (moving.directions & kMovesRZ) w.string("RZ");
      w.endArray();
      w.endObject();
    }
  }
  w.endArray();
  w.endObject();
}

// The whole document: the file's name first when given, the top-level
// tables those of load case 1, then every case, every combination and the
// envelope.
std::string resultsText(const std::string* file, const Scheme& scheme, const Results& r, const char* outcome,
                        bool indented) {
  const bool have = r.state == ResultsState::solved && std::strcmp(outcome, "solved") == 0;
  const Diagnostics& d = r.diagnostics;
  // The residual of case c; that of the whole analysis when it solved one case.
  auto residualOf = [&d](int c) {
    return c <= static_cast<int>(d.caseResiduals.size()) ? d.caseResiduals[static_cast<std::size_t>(c - 1)]
                                                          : d.equilibriumResidual;
  };
  Writer w(indented);
  w.beginObject();
  if (file) w.key("file").string(*file);
  w.key("title").string(cp866::toUtf8(scheme.title));
  // Compact, the tables of case 1 are the same text at the top level and
  // in the first case: written once, copied.
  const std::size_t firstFrom = w.nextMember();
  writeTables(w, scheme, caseResultsFor(r, scheme, 1), blockLoads(scheme, unitFactors(scheme, 1)), have);
  const std::size_t firstTo = w.size();
  writeAnalysis(w, r, outcome, have, residualOf(1));

  w.key("cases").beginArray();
  for (int c = 1; c <= scheme.caseCount(); ++c) {
    w.beginObject();
    w.key("case").integer(c);
    w.key("name").string(cp866::toUtf8(scheme.loadCase(c).name));
    if (c == 1 && !indented)
      w.repeat(firstFrom, firstTo);
    else
      writeTables(w, scheme, caseResultsFor(r, scheme, c), blockLoads(scheme, unitFactors(scheme, c)), have);
    writeAnalysis(w, r, outcome, have, residualOf(c));
    w.endObject();
  }
  w.endArray();

  w.key("combinations").beginArray();
  for (int k = 1; k <= scheme.combinationCount(); ++k) {
    const Combination& c = scheme.combinations[static_cast<std::size_t>(k - 1)];
    std::vector<double> factors(static_cast<std::size_t>(scheme.caseCount()), 0.0);
    w.beginObject();
    w.key("combination").integer(k);
    w.key("factors").beginArray();
    for (std::size_t q = 0; q < factors.size(); ++q) {
      factors[q] = q < c.factors.size() ? static_cast<double>(c.factors[q]) : 0.0;
      w.number(factors[q]);
    }
    w.endArray();
    writeTables(w, scheme, combinationResults(scheme, r, k), blockLoads(scheme, factors), have);
    w.key("analysis").beginObject();
    w.key("outcome").string(outcome);
    w.endObject();
    w.endObject();
  }
  w.endArray();

  const Envelope env = envelopeOf(scheme, r);
  w.key("envelope").beginObject();
  w.key("over").string(scheme.combinations.empty() ? "cases" : "combinations");
  // Over one case (or where nothing varies) the bounds are one set of
  // values: their tables are written once and copied.
  w.key("min").beginObject();
  const std::size_t minFrom = w.nextMember();
  writeTables(w, scheme, env.min, Loads{}, have);
  const std::size_t minTo = w.size();
  w.endObject();
  w.key("max").beginObject();
  if (sameBits(env.min, env.max))
    w.repeat(minFrom, minTo);
  else
    writeTables(w, scheme, env.max, Loads{}, have);
  w.endObject();
  w.endObject();
  w.endObject();
  return w.finish();
}

// Invalid bytes in a text are replaced, never thrown about.
std::string dumped(const Json& doc, bool oneLine) {
  return doc.dump(oneLine ? -1 : 2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string resultsJson(const Scheme& scheme, const Results& r, const char* outcome) {
  return resultsText(nullptr, scheme, r, outcome, true);
}

std::string resultsJsonLine(const std::string& file, const Scheme& scheme, const Results& r, const char* outcome) {
  return resultsText(&file, scheme, r, outcome, false);
}

std::string refusalJson(const std::string* file, const char* outcome, const std::string& message) {
  Json doc;
  if (file) doc["file"] = *file;
  doc["title"] = nullptr;
  doc["nodes"] = nullptr;
  doc["elements"] = nullptr;
  doc["supports"] = nullptr;
  Json a;
  a["outcome"] = outcome;
  a["message"] = message;
  a["equilibrium_residual"] = nullptr;
  a["condition"] = nullptr;
  a["held_rotations"] = Json::array();
  a["mechanism"] = Json::array();
  doc["analysis"] = std::move(a);
  doc["cases"] = Json::array();
  doc["combinations"] = Json::array();
  doc["envelope"] = nullptr;
  return dumped(doc, file != nullptr);
}
