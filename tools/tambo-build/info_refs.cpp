#include "info_refs.h"

#include <algorithm>

namespace tb {
namespace {

constexpr char kQuote = '\x7F';
constexpr std::size_t kLabelMax = 400;  // a cross-reference label longer than this is taken as prose

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c; }

// The value of attribute `name` ("src", "alt") inside an image construct.
std::string attribute(std::string_view s, std::string_view name) {
  std::size_t at = 0;
  while ((at = s.find(name, at)) != std::string_view::npos) {
    const bool starts = at == 0 || isSpace(s[at - 1]);
    at += name.size();
    if (!starts || at + 1 >= s.size() || s[at] != '=' || s[at + 1] != '"') continue;
    std::string out;
    for (std::size_t i = at + 2; i < s.size() && s[i] != '"'; ++i) {
      if (s[i] == '\\' && i + 1 < s.size()) ++i;
      out.push_back(s[i]);
    }
    return out;
  }
  return {};
}

// Reads a node or label: quoted with 7Fh bytes, or up to a stop character.
// `stops` are the single stop bytes; a period stops when white space, the
// end or a closing bracket follows it. Newlines stop unless `multiLine`.
bool readName(std::string_view t, std::size_t& at, std::string_view stops, bool multiLine,
              std::size_t& start, std::size_t& end) {
  if (at < t.size() && t[at] == kQuote) {
    const std::size_t close = t.find(kQuote, at + 1);
    if (close == std::string_view::npos || close - at > kLabelMax) return false;
    start = at + 1;
    end = close;
    at = close + 1;
    return true;
  }
  start = at;
  std::size_t i = at;
  for (; i < t.size() && i - at <= kLabelMax; ++i) {
    const char c = t[i];
    if (c == '\n' && !multiLine) break;
    if (stops.find(c) != std::string_view::npos) break;
    if (c == '.' && (i + 1 == t.size() || isSpace(t[i + 1]) || t[i + 1] == ')')) break;
  }
  if (i - at > kLabelMax) return false;
  end = i;
  at = i;
  return end > start;
}

// A "(file)" prefix is part of a node name even when the file's name holds
// a period: read it whole first.
bool readTarget(std::string_view t, std::size_t& at, bool multiLine, std::size_t& start,
                std::size_t& end) {
  std::size_t from = at;
  if (from < t.size() && t[from] == '(') {
    const std::size_t close = t.find(')', from);
    if (close == std::string_view::npos || close - from > 100) return false;
    std::size_t rest = close + 1;
    std::size_t s2 = 0, e2 = rest;
    if (rest < t.size() && t[rest] != ',' && t[rest] != '.' && t[rest] != '\t' && t[rest] != '\n') {
      if (!readName(t, rest, ",\t", multiLine, s2, e2)) return false;
      e2 = rest;
    }
    start = from;
    end = rest;
    at = rest;
    return true;
  }
  return readName(t, at, ",\t", multiLine, start, end);
}

void skipSpaces(std::string_view t, std::size_t& at, bool multiLine) {
  while (at < t.size() && (t[at] == ' ' || t[at] == '\t' || (multiLine && (t[at] == '\n' || t[at] == '\r')))) ++at;
}

std::string unquote(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != kQuote) out.push_back(c);
  return out;
}

// One reference from `at` (the first byte of its label): "label::" or
// "label: target" ended as readName says.
bool readRef(std::string_view t, std::size_t at, bool menu, InfoRef& ref) {
  std::size_t ls = 0, le = 0;
  if (at < t.size() && t[at] == kQuote) {
    if (!readName(t, at, "", !menu, ls, le)) return false;
  } else {
    ls = at;
    // A label ends at a colon that white space or a second colon follows.
    while (at < t.size() && at - ls <= kLabelMax && !(menu && t[at] == '\n') &&
           !(t[at] == ':' && (at + 1 == t.size() || isSpace(t[at + 1]) || t[at + 1] == ':')))
      ++at;
    le = at;
  }
  if (at >= t.size() || t[at] != ':' || le == ls) return false;
  ++at;
  ref.labelStart = ls;
  ref.labelEnd = le;
  ref.label = infoCollapse(t.substr(ls, le - ls));
  ref.menu = menu;
  if (at < t.size() && t[at] == ':') {
    ref.target = ref.label;
    ++at;
  } else {
    skipSpaces(t, at, !menu);
    std::size_t ts = 0, te = 0;
    if (!readTarget(t, at, !menu, ts, te)) return false;
    ref.target = infoCollapse(unquote(t.substr(ts, te - ts)));
  }
  if (ref.label.empty() || ref.target.empty()) return false;
  if (menu) {
    const std::size_t eol = std::min(t.find('\n', at), t.size());
    const std::string_view rest = t.substr(at, eol - at);
    const std::size_t mark = rest.find("(line ");
    ref.indexEntry = mark != std::string_view::npos;
    if (ref.indexEntry) {
      int n = 0;
      for (std::size_t i = mark + 6; i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && n < 1000000; ++i)
        n = n * 10 + (rest[i] - '0');
      ref.line = n;
    }
  }
  return true;
}

}  // namespace

std::string infoCollapse(std::string_view s) {
  std::string out;
  bool space = false;
  for (char c : s) {
    if (isSpace(c)) {
      space = !out.empty();
      continue;
    }
    if (space) out.push_back(' ');
    space = false;
    out.push_back(c);
  }
  return out;
}

InfoCleanText infoCleanText(std::string_view body) {
  static constexpr std::string_view open("\0\b[", 3), close("\0\b]", 3);
  InfoCleanText out;
  out.text.reserve(body.size());
  std::size_t at = 0;
  while (at < body.size()) {
    const std::size_t o = body.find(open, at);
    if (o == std::string_view::npos) {
      out.text.append(body.substr(at));
      break;
    }
    out.text.append(body.substr(at, o - at));
    const std::size_t c = body.find(close, o + 3);
    if (c == std::string_view::npos) {
      at = o + 3;  // an opener without its end: drop the opener alone
      continue;
    }
    const std::string_view inner = body.substr(o + 3, c - o - 3);
    if (inner.substr(0, 5) == "image") {
      std::string src = attribute(inner, "src");
      out.text += "[image left out: " + (src.empty() ? std::string("unnamed") : src) + "]";
      ++out.pictures;
    } else if (inner.substr(0, 5) == "index") {
      out.indexMarker = true;
    }
    at = c + 3;
  }
  return out;
}

std::vector<InfoRef> infoFindRefs(std::string_view t) {
  std::vector<InfoRef> refs;
  // Menu entries: lines "* label::" or "* label: target." after "* Menu:".
  bool inMenu = false;
  for (std::size_t ls = 0; ls < t.size();) {
    std::size_t le = t.find('\n', ls);
    if (le == std::string_view::npos) le = t.size();
    const std::string_view line = t.substr(ls, le - ls);
    if (line.size() >= 7 && line[0] == '*' && line[1] == ' ' &&
        std::equal(line.begin() + 2, line.begin() + 7, "menu:", [](char a, char b) { return lower(a) == b; })) {
      inMenu = true;
    } else if (inMenu && line.size() > 2 && line[0] == '*' && line[1] == ' ') {
      InfoRef r;
      if (readRef(t, ls + 2, true, r)) refs.push_back(std::move(r));
    }
    ls = le + 1;
  }
  // Cross-references: "*note label::" and "*note label: target." anywhere,
  // the label and target possibly running over a line's end.
  for (std::size_t at = 0; (at = t.find('*', at)) != std::string_view::npos; ++at) {
    if (at + 6 > t.size()) break;
    if (!std::equal(t.begin() + static_cast<std::ptrdiff_t>(at) + 1, t.begin() + static_cast<std::ptrdiff_t>(at) + 5, "note",
                    [](char a, char b) { return lower(a) == b; }) ||
        !isSpace(t[at + 5]))
      continue;
    std::size_t p = at + 5;
    skipSpaces(t, p, true);
    InfoRef r;
    if (readRef(t, p, false, r)) refs.push_back(std::move(r));
  }
  std::stable_sort(refs.begin(), refs.end(),
                   [](const InfoRef& a, const InfoRef& b) { return a.labelStart < b.labelStart; });
  return refs;
}

void infoSplitTarget(const std::string& target, std::string& file, std::string& node) {
  file.clear();
  node = target;
  if (!target.empty() && target[0] == '(') {
    const std::size_t close = target.find(')');
    if (close != std::string::npos) {
      file = infoCollapse(std::string_view(target).substr(1, close - 1));
      node = infoCollapse(std::string_view(target).substr(close + 1));
    }
  }
}

}  // namespace tb
