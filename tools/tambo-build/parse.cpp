// Database source format
// ======================
//
// A source is plain UTF-8 text; one database may be written as several
// files, read in the order given. Every character of the text must have a
// form in code page 437 (box drawing, blocks, arrows, accented letters...).
// A tab character is an error (the viewer has no tab stops). Line ends may
// be LF or CR LF.
//
// A line that begins with '@' is a directive; every other line inside a
// page is a text line of that page. "@@" at the start of a text line stands
// for one '@'. A line that begins with "@#" is a comment.
//
// Database directives (anywhere):
//   @name TEXT               the database's name (at most 40 characters)
//   @set KEY=VALUE           one string of the settings block, exactly as
//                            written: ShortName, Colors, Window, the on/off
//                            values (DisableBeep=1 ...), (c), _bA, _mA, _cA...
//   @button CMD KEY LABEL    the next database button (_bA, _bB ... _bT):
//                            CMD a page name or a command code, KEY a key
//                            (F1..F10, Esc, Enter, Tab, Backspace, 'c', a
//                            number or none), LABEL the rest of the line
//                            after one space, with '&' before the hot
//                            character ("&&" for an '&' itself)
//   @menu TITLE              the database menu's title (_mA), '&' as above
//   @item CMD KEY TEXT       the menu's next item (_mB ... _mT)
//   @separator               a separator line in the menu
//   @about TEXT              the next line of the About page (_cA ... _cI)
//   @topic CODE PAGE         a topic map entry: topic number CODE (-8 home,
//                            -7 index, -11 help, -9 and -10 title pages, -13
//                            not found, -14 graphics needed, or any other)
//                            opens PAGE (a page name or a number); inside a
//                            page "@topic CODE" maps CODE to that page
//
// Pages, numbered in the order they are written:
//   @page NAME               starts a page; NAME is a letter or '_' followed
//                            by letters, digits, '_', '-' or '.'
//   @title TEXT              the page's title
//   @flags FLAG...           columns, scrollable, announcement, picture,
//                            command, noprompt, notitle, popup, or 0x... for
//                            raw bits of the 32-bit flags
//   @tag N                   the page's info word (kept, not acted on)
//   @value KEY=VALUE         one value of the page's value list (Fill, _rA...)
//   @run RECORD              the page's next command record (_rA, _rB ...)
//   @picture FILE PLACE [ROW COLUMN]
//                            a picture from a PNG file (relative to the
//                            source file's folder); PLACE is two letters,
//                            vertical then horizontal: T, C, B and L, C, R
//                            ("TT" for top right), or NN with ROW and COLUMN
//   @link LINE COLUMN LENGTH TARGET [KIND]
//   @highlight LINE COLUMN LENGTH KIND
//                            an entry given by position (line and column
//                            counted from 0), for entries that the markup
//                            below cannot show (overlapping ones, ones that
//                            run past the end of their line)
//   @end                     ends the page's text here; without it the
//                            page's trailing blank lines are dropped
//
// Markup in text lines:
//   {text|TARGET}            a link; TARGET is a page name or a number
//                            (a page number, a topic code, a command code
//                            such as -4 for back); the last '|' separates
//   {K:text|TARGET}          a link of colour kind K (0..7)
//   {K:text}                 a highlight of kind K (1..6 are the colours)
//   {{  }}                   a brace itself
// Markup ends at the first '}' and cannot span lines.

#include "parse.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "cp437.h"
#include "text/str.h"

namespace tb {

const FlagName kFlagNames[8] = {
    {"columns", 0x01}, {"scrollable", 0x02}, {"announcement", 0x04}, {"picture", 0x08},
    {"command", 0x10}, {"noprompt", 0x20},   {"notitle", 0x40},      {"popup", 0x80}};

std::string Diag::text() const {
  // The file name and the quoted source in the message are outside text.
  if (at.line == 0) return strShowable(at.file + ": " + message);
  return strShowable(at.file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " +
                     message);
}

bool isPageName(std::string_view s) {
  if (s.empty()) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(s[0])) return false;
  for (char c : s)
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  return true;
}

namespace {

struct KeyEntry {
  const char* name;
  int code;
};
constexpr KeyEntry kKeys[] = {{"F1", -59},  {"F2", -60},  {"F3", -61},    {"F4", -62},
                              {"F5", -63},  {"F6", -64},  {"F7", -65},    {"F8", -66},
                              {"F9", -67},  {"F10", -68}, {"Esc", 27},    {"Enter", 13},
                              {"Tab", 9},   {"Backspace", 8}, {"none", 0}};

bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

bool keyByName(std::string_view s, int& code) {
  for (const auto& k : kKeys)
    if (equalNoCase(s, k.name)) { code = k.code; return true; }
  return false;
}

std::string keyName(int code) {
  for (const auto& k : kKeys)
    if (k.code == code) return k.name;
  if (code > 32 && code < 127 && code != '\'') return std::string("'") + static_cast<char>(code) + "'";
  return std::to_string(code);
}

namespace {

// One line being read, with helpers that turn byte offsets into columns.
struct Line {
  std::string_view text;
  SrcLoc at;  // column 1
  SrcLoc loc(std::size_t byte) const {
    SrcLoc l = at;
    int col = 1;
    for (std::size_t i = 0; i < byte && i < text.size();) {
      i += utf8Decode(text, i).size;
      ++col;
    }
    l.column = col;
    return l;
  }
};

class LineParser {
 public:
  LineParser(const Line& line, Diag& err) : line_(line), err_(err) {}

  bool fail(std::size_t byte, std::string message) {
    err_.at = line_.loc(byte);
    err_.message = std::move(message);
    return false;
  }

  // Converts UTF-8 bytes [from, to) of the line to CP437.
  bool toCp437(std::size_t from, std::size_t to, std::string& out) {
    std::string_view t = line_.text;
    for (std::size_t i = from; i < to;) {
      Utf8Char u = utf8Decode(t, i);
      if (u.value == 0xFFFFFFFF) return fail(i, "invalid UTF-8");
      if (u.value == '\t') return fail(i, "tab character (use spaces)");
      int b = unicodeToCp437(u.value);
      if (b <= 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(u.value));
        return fail(i, std::string("character ") + hex + " has no code page 437 form");
      }
      out += static_cast<char>(b);
      i += u.size;
    }
    return true;
  }

  // Splits off the next word starting at pos (spaces skipped); pos moves past it.
  std::string_view word(std::size_t& pos, std::size_t& start) {
    std::string_view t = line_.text;
    while (pos < t.size() && t[pos] == ' ') ++pos;
    start = pos;
    while (pos < t.size() && t[pos] != ' ') ++pos;
    return t.substr(start, pos - start);
  }

  // The next word read as a number, a target or a key; pos moves past it.
  // (The word's start is taken before it is parsed, so errors point at it.)
  bool integerNext(std::size_t& pos, long lo, long hi, long& v, const char* what) {
    std::size_t start;
    std::string_view w = word(pos, start);
    return integer(w, start, lo, hi, v, what);
  }
  bool targetNext(std::size_t& pos, SrcTarget& t) {
    std::size_t start;
    std::string_view w = word(pos, start);
    return target(w, start, t);
  }
  bool keyCodeNext(std::size_t& pos, int& code) {
    std::size_t start;
    std::string_view w = word(pos, start);
    return keyCode(w, start, code);
  }

  // The rest of the line after exactly one space following pos.
  std::size_t restStart(std::size_t pos) const {
    if (pos < line_.text.size() && line_.text[pos] == ' ') ++pos;
    return pos;
  }

  bool integer(std::string_view w, std::size_t at, long lo, long hi, long& v, const char* what) {
    if (w.empty()) return fail(at, std::string("missing ") + what);
    std::size_t i = 0;
    bool neg = false;
    long value = 0;
    if (w[0] == '-') { neg = true; i = 1; }
    bool hex = w.size() > i + 2 && w[i] == '0' && (w[i + 1] == 'x' || w[i + 1] == 'X');
    if (hex) i += 2;
    if (i >= w.size()) return fail(at, std::string("bad ") + what + " '" + std::string(w) + "'");
    for (; i < w.size(); ++i) {
      char c = w[i];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return fail(at, std::string("bad ") + what + " '" + std::string(w) + "'");
      value = value * (hex ? 16 : 10) + d;
      if (value > 0xFFFFFFFFL) return fail(at, std::string(what) + " out of range");
    }
    if (neg) value = -value;
    if (value < lo || value > hi)
      return fail(at, std::string(what) + " " + std::to_string(value) + " out of range " +
                          std::to_string(lo) + ".." + std::to_string(hi));
    v = value;
    return true;
  }

  bool target(std::string_view w, std::size_t at, SrcTarget& t) {
    t.at = line_.loc(at);
    if (w.empty()) return fail(at, "missing target");
    if (isPageName(w)) {
      t.isName = true;
      t.name = std::string(w);
      return true;
    }
    long v;
    if ((w[0] == '-' || (w[0] >= '0' && w[0] <= '9'))) {
      if (!integer(w, at, -32768, 32767, v, "target")) return false;
      t.isName = false;
      t.number = static_cast<int>(v);
      return true;
    }
    return fail(at, "bad target '" + std::string(w) + "': a page name or a number");
  }

  bool keyCode(std::string_view w, std::size_t at, int& code) {
    if (w.empty()) return fail(at, "missing key");
    if (keyByName(w, code)) return true;
    if (w.size() >= 3 && w.front() == '\'' && w.back() == '\'') {
      std::string c;
      if (!toCp437(at + 1, at + w.size() - 1, c)) return false;
      if (c.size() != 1) return fail(at, "a quoted key is one character");
      code = static_cast<unsigned char>(c[0]);
      return true;
    }
    long v;
    if (!integer(w, at, -32768, 65535, v, "key")) return false;
    code = static_cast<int>(v);
    return true;
  }

  // Text with '&' before the hot character: CP437 text without the '&',
  // the hot character (upper case, 0 for none) and its offset.
  bool hotText(std::size_t from, std::string& out, int& hot, int& mark) {
    std::string raw;
    if (!toCp437(from, line_.text.size(), raw)) return false;
    hot = 0;
    mark = 0;
    out.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '&' && i + 1 < raw.size() && raw[i + 1] == '&') {
        out += '&';
        ++i;
      } else if (raw[i] == '&') {
        if (hot) return fail(from, "more than one '&' hot character");
        if (i + 1 >= raw.size()) return fail(from, "'&' at the end of the text");
        unsigned char c = static_cast<unsigned char>(raw[i + 1]);
        hot = (c >= 'a' && c <= 'z') ? c - 32 : c;
        mark = static_cast<int>(out.size());
      } else {
        out += raw[i];
      }
    }
    return true;
  }

  bool keyValue(std::size_t from, SrcKeyValue& kv) {
    std::string raw;
    if (!toCp437(from, line_.text.size(), raw)) return false;
    std::size_t eq = raw.find('=');
    if (eq == std::string::npos) return fail(from, "expected KEY=VALUE");
    if (eq == 0) return fail(from, "empty key");
    kv.key = raw.substr(0, eq);
    kv.value = raw.substr(eq + 1);
    kv.at = line_.loc(from);
    return true;
  }

  // A text line with markup: fills the CP437 text and the page's entries.
  bool textLine(std::size_t from, SrcPage& page, int lineNo, std::string& out) {
    std::string_view t = line_.text;
    std::size_t i = from;
    while (i < t.size()) {
      char c = t[i];
      if (c == '{' && i + 1 < t.size() && t[i + 1] == '{') {
        out += '{';
        i += 2;
      } else if (c == '}' && i + 1 < t.size() && t[i + 1] == '}') {
        out += '}';
        i += 2;
      } else if (c == '}') {
        return fail(i, "'}' without '{' (write '}}' for a brace)");
      } else if (c == '{') {
        std::size_t close = t.find('}', i + 1);
        if (close == std::string_view::npos) return fail(i, "'{' not closed on this line");
        std::size_t body = i + 1;
        int kind = -1;
        if (close - body >= 2 && t[body] >= '0' && t[body] <= '7' && t[body + 1] == ':') {
          kind = t[body] - '0';
          body += 2;
        }
        std::string_view content = t.substr(body, close - body);
        std::size_t bar = content.rfind('|');
        std::size_t textEnd = bar == std::string_view::npos ? close : body + bar;
        int column = static_cast<int>(out.size());
        if (!toCp437(body, textEnd, out)) return false;
        int length = static_cast<int>(out.size()) - column;
        if (column > 255) return fail(i, "markup starts beyond column 255");
        if (length > 255) return fail(i, "markup longer than 255 characters");
        if (bar != std::string_view::npos) {
          if (length == 0) return fail(i, "empty link text");
          SrcLink link;
          link.line = lineNo;
          link.column = column;
          link.length = length;
          link.kind = kind < 0 ? 0 : kind;
          link.at = line_.loc(i);
          std::size_t ts = body + bar + 1, te = close;
          while (ts < te && t[ts] == ' ') ++ts;
          while (te > ts && t[te - 1] == ' ') --te;
          if (!target(t.substr(ts, te - ts), ts, link.target)) return false;
          page.links.push_back(std::move(link));
        } else if (kind >= 0) {
          if (length == 0) return fail(i, "empty highlight");
          SrcHighlight h;
          h.line = lineNo;
          h.column = column;
          h.length = length;
          h.kind = kind;
          h.at = line_.loc(i);
          page.highlights.push_back(h);
        } else {
          return fail(i, "markup needs '|TARGET' for a link or 'K:' for a highlight");
        }
        i = close + 1;
      } else {
        Utf8Char u = utf8Decode(t, i);
        if (!toCp437(i, i + u.size, out)) return false;
        i += u.size;
      }
    }
    return true;
  }

 private:
  const Line& line_;
  Diag& err_;
};

bool isBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// One directive line: its reader, the name after '@' and the position just
// past the name, which the directive's arguments are read from.
struct Directive {
  const Line& line;
  LineParser& lp;
  std::string_view name;
  std::size_t p;

  // Fails on anything but spaces after the arguments read so far.
  bool noMore() {
    std::size_t s;
    std::string_view extra = lp.word(p, s);
    if (extra.empty()) return true;
    lp.fail(s, "unexpected '" + std::string(extra) + "'");
    return false;
  }
};

// Reads one file's lines into the source: the page being filled, and the
// counters of buttons, menu entries and About lines, which run on across
// the files of one source.
class FileReader {
 public:
  FileReader(Source& src, int& buttons, int& menuItems, int& aboutLines, const std::string& fileName,
             Diag& err)
      : src_(src), buttons_(buttons), menuItems_(menuItems), aboutLines_(aboutLines),
        fileName_(fileName), err_(err) {}

  bool readAll(std::string_view text) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t nl = text.find('\n', pos);
      std::string_view raw = text.substr(pos, (nl == std::string_view::npos ? text.size() : nl) - pos);
      pos = nl == std::string_view::npos ? text.size() : nl + 1;
      ++lineNo;
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      if (!readLine(raw, lineNo)) return false;
    }
    closePage();
    return true;
  }

 private:
  // One line: page text, a comment or a directive.
  bool readLine(std::string_view raw, int lineNo) {
    Line line{raw, SrcLoc{fileName_, lineNo, 1}};
    LineParser lp(line, err_);
    bool directive = !raw.empty() && raw[0] == '@' && !(raw.size() > 1 && raw[1] == '@');
    if (!directive) return pageText(line, lp);
    if (raw.size() > 1 && raw[1] == '#') return true;
    std::size_t p = 1, ws;
    std::string_view name = lp.word(p, ws);
    Directive d{line, lp, name, p};
    return readDirective(d);
  }

  // A line of the current page's text ('@@' stands for a leading '@');
  // blank lines are allowed outside a page and after @end.
  bool pageText(const Line& line, LineParser& lp) {
    std::string_view raw = line.text;
    if (!page_) {
      if (isBlank(raw)) return true;
      return lp.fail(0, "text outside a page (start one with @page NAME)");
    }
    if (ended_) {
      if (isBlank(raw)) return true;
      return lp.fail(0, "text after @end");
    }
    std::string out;
    int n = static_cast<int>(page_->lines.size());
    if (!lp.textLine(raw.size() > 1 && raw[0] == '@' ? 1 : 0, *page_, n, out)) return false;
    page_->lines.push_back(std::move(out));
    page_->lineAt.push_back(line.at);
    return true;
  }

  bool readDirective(Directive& d) {
    const std::string_view n = d.name;
    if (n == "page") return startPage(d);
    if (n == "end") {
      if (!needPage(d) || !d.noMore()) return false;
      ended_ = true;
      return true;
    }
    if (n == "title") return pageTitle(d);
    if (n == "flags") return pageFlags(d);
    if (n == "tag") return pageTag(d);
    if (n == "value" || n == "run") return pageValue(d);
    if (n == "picture") return pagePicture(d);
    if (n == "link" || n == "highlight") return explicitMarkup(d);
    if (n == "name") return databaseName(d);
    if (n == "set") {
      SrcKeyValue kv;
      if (!d.lp.keyValue(d.lp.restStart(d.p), kv)) return false;
      src_.settings.push_back(std::move(kv));
      return true;
    }
    if (n == "button" || n == "item") return buttonOrItem(d);
    if (n == "menu") return menuTitle(d);
    if (n == "separator") return menuSeparator(d);
    if (n == "about") return aboutLine(d);
    if (n == "topic") return topic(d);
    return d.lp.fail(0, "unknown directive '@" + std::string(n) + "'");
  }

  // Fails unless a page is open (and not ended) for the directive.
  bool needPage(Directive& d) {
    if (page_ && !ended_) return true;
    d.lp.fail(0, "@" + std::string(d.name) + " belongs inside a page");
    return false;
  }

  // Ends the current page; trailing blank lines of a page without @end are
  // dropped.
  void closePage() {
    if (page_ && !ended_)
      while (!page_->lines.empty() && isBlank(page_->lines.back())) {
        page_->lines.pop_back();
        page_->lineAt.pop_back();
      }
    page_ = nullptr;
    ended_ = false;
  }

  // @page NAME
  bool startPage(Directive& d) {
    closePage();
    LineParser& lp = d.lp;
    std::size_t s;
    std::string_view pn = lp.word(d.p, s);
    if (!isPageName(pn)) return lp.fail(s, pn.empty() ? "missing page name" : "bad page name '" + std::string(pn) + "'");
    if (src_.pageIndex.count(std::string(pn))) return lp.fail(s, "page '" + std::string(pn) + "' already defined");
    if (!d.noMore()) return false;
    src_.pageIndex[std::string(pn)] = static_cast<int>(src_.pages.size());
    src_.pages.emplace_back();
    page_ = &src_.pages.back();
    page_->name = std::string(pn);
    page_->at = d.line.loc(s);
    runRecords_ = 0;
    return true;
  }

  // @title TEXT
  bool pageTitle(Directive& d) {
    if (!needPage(d)) return false;
    LineParser& lp = d.lp;
    page_->title.clear();
    if (!lp.toCp437(lp.restStart(d.p), d.line.text.size(), page_->title)) return false;
    if (page_->title.size() > 132) return lp.fail(lp.restStart(d.p), "title longer than 132 characters");
    return true;
  }

  // @flags NAME... or 0xBITS
  bool pageFlags(Directive& d) {
    if (!needPage(d)) return false;
    LineParser& lp = d.lp;
    for (;;) {
      std::size_t s;
      std::string_view f = lp.word(d.p, s);
      if (f.empty()) break;
      bool known = false;
      for (const auto& fn : kFlagNames)
        if (f == fn.name) { page_->flags |= fn.bit; known = true; }
      if (!known) {
        if (f.size() > 2 && f[0] == '0' && (f[1] == 'x' || f[1] == 'X')) {
          long v;
          if (!lp.integer(f, s, 0, 0xFFFFFFFFL, v, "flags")) return false;
          page_->flags |= static_cast<std::uint32_t>(v);
        } else {
          return lp.fail(s, "unknown flag '" + std::string(f) + "'");
        }
      }
    }
    return true;
  }

  // @tag NUMBER
  bool pageTag(Directive& d) {
    if (!needPage(d)) return false;
    long v;
    if (!d.lp.integerNext(d.p, 0, 65535, v, "tag") || !d.noMore()) return false;
    page_->tag = static_cast<std::uint16_t>(v);
    return true;
  }

  // @value KEY=VALUE, or @run COMMAND (stored as the next command record).
  bool pageValue(Directive& d) {
    if (!needPage(d)) return false;
    LineParser& lp = d.lp;
    SrcKeyValue kv;
    std::size_t from = lp.restStart(d.p);
    if (d.name == "value") {
      if (!lp.keyValue(from, kv)) return false;
    } else {
      if (runRecords_ >= 26) return lp.fail(0, "more than 26 command records");
      kv.key = std::string("_r") + static_cast<char>('A' + runRecords_++);
      if (!lp.toCp437(from, d.line.text.size(), kv.value)) return false;
      kv.at = d.line.loc(from);
    }
    page_->values.push_back(std::move(kv));
    return true;
  }

  // @picture FILE PLACE [ROW COLUMN]; a relative file is found beside the
  // source file.
  bool pagePicture(Directive& d) {
    if (!needPage(d)) return false;
    LineParser& lp = d.lp;
    std::size_t& p = d.p;
    SrcPicture pic;
    std::size_t s;
    std::string_view file = lp.word(p, s);
    if (file.empty()) return lp.fail(s, "missing picture file");
    pic.path = std::string(file);
    pic.at = d.line.loc(s);
    std::string_view place = lp.word(p, s);
    if (place.size() != 2 || static_cast<unsigned char>(place[0]) < 33 ||
        static_cast<unsigned char>(place[0]) > 126 || static_cast<unsigned char>(place[1]) < 33 ||
        static_cast<unsigned char>(place[1]) > 126)
      return lp.fail(s, place.empty() ? "missing placement (TL, CC, BR, NN ...)"
                                      : "bad placement '" + std::string(place) + "': two letters");
    pic.where.code[0] = place[0];
    pic.where.code[1] = place[1];
    std::string_view r = lp.word(p, s);
    if (!r.empty()) {
      long v;
      if (!lp.integer(r, s, 0, 65535, v, "row")) return false;
      pic.where.row = static_cast<int>(v);
      std::string_view c = lp.word(p, s);
      if (!lp.integer(c, s, 0, 65535, v, "column")) return false;
      pic.where.column = static_cast<int>(v);
    } else if (place == "NN") {
      return lp.fail(s, "placement NN needs a row and a column");
    }
    if (!d.noMore()) return false;
    std::string dir;
    std::size_t slash = fileName_.rfind('/');
    if (slash != std::string::npos && pic.path[0] != '/') dir = fileName_.substr(0, slash + 1);
    pic.resolved = dir + pic.path;
    page_->pictures.push_back(std::move(pic));
    return true;
  }

  // @link LINE COLUMN LENGTH TARGET [KIND], @highlight LINE COLUMN LENGTH KIND
  bool explicitMarkup(Directive& d) {
    if (!needPage(d)) return false;
    LineParser& lp = d.lp;
    std::size_t& p = d.p;
    std::size_t s;
    long ln, col, len, kind = d.name == "link" ? 0 : 1;
    if (!lp.integerNext(p, 0, 8191, ln, "line")) return false;
    if (!lp.integerNext(p, 0, 255, col, "column")) return false;
    if (!lp.integerNext(p, 0, 255, len, "length")) return false;
    if (d.name == "link") {
      SrcLink link;
      link.at = d.line.loc(0);
      if (!lp.targetNext(p, link.target)) return false;
      std::string_view k = lp.word(p, s);
      if (!k.empty() && !lp.integer(k, s, 0, 7, kind, "kind")) return false;
      if (!d.noMore()) return false;
      link.line = static_cast<int>(ln);
      link.column = static_cast<int>(col);
      link.length = static_cast<int>(len);
      link.kind = static_cast<int>(kind);
      link.isExplicit = true;
      page_->links.push_back(std::move(link));
    } else {
      if (!lp.integerNext(p, 0, 7, kind, "kind") || !d.noMore()) return false;
      SrcHighlight h;
      h.at = d.line.loc(0);
      h.line = static_cast<int>(ln);
      h.column = static_cast<int>(col);
      h.length = static_cast<int>(len);
      h.kind = static_cast<int>(kind);
      h.isExplicit = true;
      page_->highlights.push_back(h);
    }
    return true;
  }

  // @name TEXT
  bool databaseName(Directive& d) {
    LineParser& lp = d.lp;
    src_.name.clear();
    std::size_t from = lp.restStart(d.p);
    if (!lp.toCp437(from, d.line.text.size(), src_.name)) return false;
    if (src_.name.size() > 40) return lp.fail(from, "name longer than 40 characters");
    src_.nameAt = d.line.loc(from);
    return true;
  }

  // @button TARGET KEY &LABEL, @item TARGET KEY &TEXT
  bool buttonOrItem(Directive& d) {
    LineParser& lp = d.lp;
    bool button = d.name == "button";
    if (button && buttons_ >= 20) return lp.fail(0, "more than 20 buttons");
    if (!button && menuItems_ == 0) return lp.fail(0, "@item before @menu");
    if (!button && menuItems_ >= 20) return lp.fail(0, "more than 19 menu items");
    SrcKeyValue kv;
    kv.at = d.line.loc(0);
    kv.helper = button ? SrcHelper::button : SrcHelper::menuItem;
    if (!lp.targetNext(d.p, kv.target)) return false;
    if (!lp.keyCodeNext(d.p, kv.keyCode)) return false;
    std::size_t from = lp.restStart(d.p);
    if (!lp.hotText(from, kv.value, kv.hot, kv.mark)) return false;
    if (kv.value.empty()) return lp.fail(from, button ? "missing button label" : "missing item text");
    kv.key = button ? std::string("_b") + static_cast<char>('A' + buttons_++)
                    : std::string("_m") + static_cast<char>('A' + menuItems_++);
    src_.settings.push_back(std::move(kv));
    return true;
  }

  // @menu &TITLE
  bool menuTitle(Directive& d) {
    LineParser& lp = d.lp;
    if (menuItems_ > 0) return lp.fail(0, "a second @menu");
    SrcKeyValue kv;
    kv.at = d.line.loc(0);
    kv.helper = SrcHelper::menuTitle;
    std::size_t from = lp.restStart(d.p);
    if (!lp.hotText(from, kv.value, kv.hot, kv.mark)) return false;
    if (kv.value.empty()) return lp.fail(from, "missing menu title");
    kv.key = "_mA";
    menuItems_ = 1;
    src_.settings.push_back(std::move(kv));
    return true;
  }

  // @separator
  bool menuSeparator(Directive& d) {
    LineParser& lp = d.lp;
    if (menuItems_ == 0) return lp.fail(0, "@separator before @menu");
    if (menuItems_ >= 20) return lp.fail(0, "more than 19 menu items");
    if (!d.noMore()) return false;
    SrcKeyValue kv;
    kv.at = d.line.loc(0);
    kv.helper = SrcHelper::separator;
    kv.key = std::string("_m") + static_cast<char>('A' + menuItems_++);
    src_.settings.push_back(std::move(kv));
    return true;
  }

  // @about TEXT
  bool aboutLine(Directive& d) {
    LineParser& lp = d.lp;
    if (aboutLines_ >= 9) return lp.fail(0, "more than 9 About lines");
    SrcKeyValue kv;
    kv.key = std::string("_c") + static_cast<char>('A' + aboutLines_++);
    std::size_t from = lp.restStart(d.p);
    if (!lp.toCp437(from, d.line.text.size(), kv.value)) return false;
    kv.at = d.line.loc(from);
    src_.settings.push_back(std::move(kv));
    return true;
  }

  // @topic CODE [PAGE]; inside a page the page defaults to the current one.
  bool topic(Directive& d) {
    LineParser& lp = d.lp;
    SrcTopic t;
    t.at = d.line.loc(0);
    std::size_t s;
    long code;
    if (!lp.integerNext(d.p, -32768, 32767, code, "topic code")) return false;
    t.code = static_cast<int>(code);
    std::string_view w = lp.word(d.p, s);
    if (w.empty()) {
      if (!page_ || ended_) return lp.fail(s, "missing page (outside a page write @topic CODE PAGE)");
      t.target.isName = true;
      t.target.name = page_->name;
      t.target.at = t.at;
    } else if (!lp.target(w, s, t.target)) {
      return false;
    }
    if (!d.noMore()) return false;
    src_.topics.push_back(std::move(t));
    return true;
  }

  Source& src_;
  int& buttons_;
  int& menuItems_;
  int& aboutLines_;
  const std::string& fileName_;
  Diag& err_;
  SrcPage* page_ = nullptr;
  bool ended_ = false;  // @end seen for the current page
  int runRecords_ = 0;  // @run records of the current page
};

}  // namespace

bool Parser::parse(const std::string& fileName, std::string_view text, Diag& err) {
  if (src_.firstFile.empty()) src_.firstFile = fileName;
  FileReader reader(src_, buttons_, menuItems_, aboutLines_, fileName, err);
  return reader.readAll(text);
}

bool Parser::parseFile(const std::string& path, Diag& err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err.at = SrcLoc{path, 0, 0};
    err.message = "cannot read the file";
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return parse(path, ss.str(), err);
}

}  // namespace tb
