// Reading the library's entries out of Info and man page text.
#include "features/library_parse.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <tuple>
#include <utility>

namespace {

// Turns the plain text of Info manuals, Info directory files and man pages into index entries,
// part names and descriptions, and unpacks gzip data. The parsers keep no state between calls:
// they cut the text into views, find the markers of each format and pass the pieces through
// collapse, so that the results hold single spaces and no control bytes. A malformed item is
// skipped and the rest is still read, so damage shows as missing entries; only libInflate reports
// failure. The marker below contains NUL bytes, which is why its length of 11 is given.
constexpr std::string_view kIndexMarker("\0\b[index\0\b]", 11);
constexpr std::size_t kEntryMax = 1000;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Squeezes each run of white space to one space and trims both ends: a gap is only remembered, and
// written when another kept character follows. Other control bytes vanish without leaving a gap,
// so "a", 01h, "b" becomes "ab". Bytes from 80h up pass unchanged, which keeps UTF-8 intact.
std::string collapse(std::string_view s) {
  std::string out;
  bool gap = false;
  for (const char c : s) {
    if (isSpace(c)) {
      gap = !out.empty();
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) continue;  // no control bytes kept
    if (gap) out += ' ';
    gap = false;
    out += c;
  }
  return out;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The lines of text, without their line ends.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A name or node quoted between 7Fh bytes, or up to the first of stops.
// pos is left after it.
std::string_view readName(std::string_view s, std::size_t& pos, std::string_view stops) {
  // The quoted form lets a name contain the stop characters. When the closing 7Fh is missing, pos
  // goes to the end, so that indexEntries finds no ':' after the label and drops the entry. In the
  // unquoted form pos stays on the stop character itself.
  if (pos < s.size() && s[pos] == '\x7f') {
    const std::size_t end = s.find('\x7f', pos + 1);
    if (end == std::string_view::npos) {
      pos = s.size();
      return {};
    }
    const std::string_view name = s.substr(pos + 1, end - pos - 1);
    pos = end + 1;
    return name;
  }
  const std::size_t start = pos;
  while (pos < s.size() && stops.find(s[pos]) == std::string_view::npos) ++pos;
  return s.substr(start, pos - start);
}

// The node name of a node header line ("File: f,  Node: Name,  Next: ...").
std::string headerNode(std::string_view header) {
  const std::size_t at = header.find("Node:");
  if (at == std::string_view::npos) return {};
  std::size_t pos = at + 5;
  while (pos < header.size() && header[pos] == ' ') ++pos;
  return collapse(readName(header, pos, ",\t"));
}

// The node an index menu entry points at, from just after its label's
// ':': "  Node name.  (line 12)". Ends at '.', ',' or a tab followed by
// white space, or at the end of the text given.
std::string entryNode(std::string_view rest, std::size_t& pos) {
  while (pos < rest.size() && isSpace(rest[pos])) ++pos;
  std::string node;
  // A leading "(manual)" is copied as it stands, so a dot or comma inside the parentheses does not
  // end the node name.
  if (pos < rest.size() && rest[pos] == '(') {
    const std::size_t close = rest.find(')', pos);
    if (close == std::string_view::npos) return {};
    node.assign(rest.substr(pos, close + 1 - pos));
    pos = close + 1;
  }
  if (pos < rest.size() && rest[pos] == '\x7f') return node + std::string(readName(rest, pos, ""));
  const std::size_t start = pos;
  while (pos < rest.size()) {
    const char c = rest[pos];
    if (c == '\t' || c == ',' || c == '\n') break;
    if (c == '.' && (pos + 1 == rest.size() || isSpace(rest[pos + 1]))) break;
    ++pos;
  }
  return node + collapse(rest.substr(start, pos - start));
}

// "(line N)" in text: N, else 0.
int lineMark(std::string_view text) {
  const std::size_t at = text.find("(line ");
  if (at == std::string_view::npos) return 0;
  std::size_t pos = at + 6;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  long n = 0;
  std::size_t digits = 0;
  // Nine digits at most keep the value within an int. With a tenth digit the loop stops on that
  // digit instead of ')', so the result is 0 rather than a cut-off number.
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 9) {
    n = n * 10 + (text[pos] - '0');
    ++pos;
    ++digits;
  }
  return digits > 0 && pos < text.size() && text[pos] == ')' ? static_cast<int>(n) : 0;
}

// A repeated entry's mark " <2>" taken off.
std::string withoutRepeat(std::string term) {
  if (term.size() >= 4 && term.back() == '>') {
    const std::size_t open = term.rfind(" <");
    // For "foo <2>" the " <" is at 3 and only digits stand before the '>', so "foo" is left. "foo
    // <>" stays whole: the digit test passes on an empty range, but open + 3 is 6, which is not
    // below the size of 6. "foo <a>" fails the digit test.
    if (open != std::string::npos &&
        std::all_of(term.begin() + static_cast<long>(open) + 2, term.end() - 1,
                    [](char c) { return c >= '0' && c <= '9'; }) &&
        open + 3 < term.size())
      term.resize(open);
  }
  return term;
}

// The entries of one index node's text.
void indexEntries(std::string_view body, std::vector<LibIndexEntry>& out,
                  std::set<std::tuple<std::string, std::string, int>>& seen) {
  // The body handed in begins with the header's own line end, so a menu directly below the header
  // is still found by its leading newline.
  std::size_t menu = body.find("\n* Menu:");
  if (menu == std::string_view::npos) return;
  // The search starts at the newline that ends the "* Menu:" line. Starting at menu would take the
  // menu line itself for an entry.
  std::size_t pos = body.find('\n', menu + 1);
  while (pos != std::string_view::npos && pos < body.size()) {
    const std::size_t entry = body.find("\n* ", pos);
    if (entry == std::string_view::npos) break;
    // The entry runs to the next one (its "(line N)" may sit on a line of
    // its own).
    const std::size_t next = body.find("\n* ", entry + 3);
    const std::string_view text =
        body.substr(entry + 3, (next == std::string_view::npos ? body.size() : next) - entry - 3);
    // pos stays on the newline before the next entry, so the next round matches that same "\n* "
    // again. It is set before the checks below, so each continue moves on, and npos ends the loop
    // after the last entry.
    pos = next;
    std::size_t at = 0;
    const std::string_view label = readName(text, at, ":");
    if (at >= text.size() || text[at] != ':') continue;
    ++at;
    std::string node = entryNode(text, at);
    std::string term = withoutRepeat(collapse(label));
    // A term or node longer than any index has is damage, not an entry.
    if (term.empty() || node.empty() || term.size() > kEntryMax || node.size() > kEntryMax) continue;
    LibIndexEntry e{std::move(term), std::move(node), lineMark(text.substr(at))};
    // The repeat mark is already gone here, so "foo" and "foo <1>" with the same node and line
    // count as one entry. The same term at another line or node is kept.
    if (!seen.insert({e.term, e.node, e.line}).second) continue;
    out.push_back(std::move(e));
  }
}

// Removes the roff escapes of a NAME line: fonts, special characters,
// strings; "\-" and the dashes become '-'.
std::string plainRoff(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    // A lone backslash at the end of the text is dropped.
    if (++i >= s.size()) break;
    const char e = s[i];
    // Expects i on the escape's letter and leaves it on the last character consumed, since the
    // loop adds one more. For "\f(CW" that is the 'W', for "\f[CB]" the ']', for "\fB" the 'B'. A
    // "[name" without its ']' consumes the rest of the text.
    auto skipName = [&](bool dash) {
      // After \f, \*, \( or \[: a one-letter name, "(xx" or "[name]".
      if (i + 1 >= s.size()) return;
      std::string name;
      if (s[i + 1] == '(') {
        name = std::string(s.substr(i + 2, 2));
        i += 3;
      } else if (s[i + 1] == '[') {
        const std::size_t close = s.find(']', i + 2);
        const std::size_t end = close == std::string_view::npos ? s.size() : close;
        name = std::string(s.substr(i + 2, end - i - 2));
        i = end;
      } else {
        name = std::string(1, s[i + 1]);
        ++i;
      }
      if (dash && (name == "em" || name == "en" || name == "mi" || name == "hy")) out += '-';
    };
    switch (e) {
      case '-':
        out += '-';
        break;
      case 'e':
      case '\\':
        out += '\\';
        break;
      case ' ':
      case '~':
        out += ' ';
        break;
      case 'f':
      case '*':
      case 'n':
        skipName(false);
        break;
      case '(': {
        const std::string name(s.substr(i + 1, 2));
        i += 2;
        if (name == "em" || name == "en" || name == "mi" || name == "hy") out += '-';
        break;
      }
      case '[': {
        // skipName looks for the '[' at i + 1, so i steps back to the backslash first.
        --i;
        skipName(true);
        break;
      }
      default:
        // \&, \%, \c, \| and the like stand for nothing here.
        break;
    }
  }
  return out;
}

// The text of a roff line: a request's arguments (quotes taken off), or the
// line itself; "" for a comment or a request without text.
std::string roffLineText(std::string_view line) {
  if (line.empty()) return {};
  if (line[0] != '.' && line[0] != '\'') return std::string(line);
  std::size_t pos = 1;
  while (pos < line.size() && line[pos] == ' ') ++pos;
  const std::size_t nameStart = pos;
  while (pos < line.size() && line[pos] != ' ') ++pos;
  const std::string_view request = line.substr(nameStart, pos - nameStart);
  // The views in this set point at string literals, which live as long as the program. A comment
  // line is read as a request that is not listed, and so gives no text.
  static const std::set<std::string_view> kText = {"B", "I", "BR", "RB", "IR", "RI", "BI", "IB",
                                                   "SM", "SB", "Nm", "Nd", "Xr", "Ar", "Fn"};
  if (kText.count(request) == 0) return {};
  std::string out;
  for (; pos < line.size(); ++pos)
    if (line[pos] != '"') out += line[pos];
  return out;
}

bool isNameHeading(std::string_view line, std::string_view macro) {
  if (line.substr(0, macro.size()) != macro) return false;
  // Quotes go after the case is folded, so ".SH NAME" and ".SH \"Name\"" both compare as "name".
  // The macro is compared with its case kept, which is how the caller tells ".SH" from ".Sh".
  std::string rest = lower(collapse(line.substr(macro.size())));
  rest.erase(std::remove(rest.begin(), rest.end(), '"'), rest.end());
  return rest == "name";
}

}  // namespace

std::vector<LibIndexEntry> libParseInfoIndex(std::string_view text) {
  std::vector<LibIndexEntry> out;
  // One set serves all index nodes of the text, so an entry listed in two of them is returned
  // once.
  std::set<std::tuple<std::string, std::string, int>> seen;
  // Text before the first 1Fh separator belongs to no node and is passed over.
  std::size_t pos = text.find('\x1f');
  while (pos != std::string_view::npos) {
    const std::size_t next = text.find('\x1f', pos + 1);
    const std::string_view node =
        text.substr(pos + 1, (next == std::string_view::npos ? text.size() : next) - pos - 1);
    pos = next;
    if (node.find(kIndexMarker) == std::string_view::npos) continue;
    std::size_t start = 0;
    while (start < node.size() && (node[start] == '\n' || node[start] == '\f')) ++start;
    const std::size_t headerEnd = node.find('\n', start);
    if (headerEnd == std::string_view::npos) continue;
    // Pieces between separators that are not nodes, such as a tag table, lack the "File:" header
    // and are left out even when the marker bytes occur in them.
    if (node.substr(start, 5) != "File:" || headerNode(node.substr(start, headerEnd - start)).empty())
      continue;
    indexEntries(node.substr(headerEnd), out, seen);
  }
  return out;
}

std::vector<std::string> libParseIndirect(std::string_view text) {
  std::vector<std::string> parts;
  const std::size_t at = text.find("\x1f\nIndirect:\n");
  if (at == std::string_view::npos) return parts;
  // 12 is the length of the heading just matched: the separator, a newline, "Indirect:" and a
  // newline.
  const std::size_t start = at + 12;
  const std::size_t end = text.find('\x1f', start);
  for (const std::string_view line :
       linesOf(text.substr(start, (end == std::string_view::npos ? text.size() : end) - start))) {
    // Each line is a file name, a colon and an offset. Cutting at the last colon turns
    // "emacs.info-1: 1234" into "emacs.info-1" and would keep a colon within the name.
    const std::size_t colon = line.rfind(':');
    if (colon == std::string_view::npos || colon == 0) continue;
    parts.emplace_back(line.substr(0, colon));
  }
  return parts;
}

std::map<std::string, LibDirEntry> libParseDirFile(std::string_view text) {
  std::map<std::string, LibDirEntry> out;
  const std::size_t menu = text.find("\n* Menu:");
  if (menu == std::string_view::npos) return out;
  const std::vector<std::string_view> lines = linesOf(text.substr(menu + 1));
  std::string section;
  // Points into a map value. That stays valid while entries are added, because std::map does not
  // move its elements.
  std::string* open = nullptr;  // the description a continuation line adds to
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.empty()) {
      open = nullptr;
      continue;
    }
    if (line[0] == '\x1f') break;
    if (line.substr(0, 2) == "* ") {
      // Cleared before the line is checked, so the continuation lines of a malformed or repeated
      // entry are dropped instead of being added to the entry above.
      open = nullptr;
      const std::size_t paren = line.find(": (");
      if (paren == std::string_view::npos) continue;
      const std::size_t close = line.find(')', paren + 3);
      if (close == std::string_view::npos) continue;
      // Keys are in lower case, so a look-up in the result has to use a lower-case name.
      std::string file = lower(std::string(line.substr(paren + 3, close - paren - 3)));
      // "(grep.info)" names the same manual as "(grep)".
      if (file.size() > 5 && file.compare(file.size() - 5, 5, ".info") == 0) file.resize(file.size() - 5);
      // For "* Grep: (grep)Invoking.  Print lines." this passes "Invoking" and its dot, leaving
      // "Print lines." as the description. With neither dot nor tab the description starts empty
      // and continuation lines fill it.
      std::size_t pos = close + 1;
      while (pos < line.size() && line[pos] != '.' && line[pos] != '\t') ++pos;  // the node, if any
      if (pos < line.size()) ++pos;
      // The first entry for a manual wins; later ones change neither its section nor its
      // description.
      if (file.empty() || out.count(file)) continue;
      LibDirEntry& e = out[file];
      e.section = section;
      e.description = collapse(line.substr(pos));
      open = &e.description;
    } else if (isSpace(line[0])) {
      if (open) {
        const std::string more = collapse(line);
        if (!more.empty()) *open += (open->empty() ? "" : " ") + more;
      }
    } else {
      open = nullptr;
      section = collapse(line);
    }
  }
  return out;
}

LibManName libParseManName(std::string_view text) {
  LibManName out;
  const std::vector<std::string_view> lines = linesOf(text);
  // A page that only includes another.
  for (const std::string_view line : lines) {
    if (line.empty() || line.substr(0, 3) == ".\\\"" || line.substr(0, 4) == "'\\\" ") continue;
    if (line.substr(0, 4) == ".so ") out.include = collapse(line.substr(4));
    // Only the first line that is neither empty nor a comment is looked at, so a ".so" further
    // down does not turn a full page into a reference.
    break;
  }
  if (!out.include.empty()) return out;
  std::string joined;
  bool mdoc = false, inName = false;
  for (const std::string_view raw : lines) {
    std::string_view line = raw;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!inName) {
      if (isNameHeading(line, ".SH") || isNameHeading(line, ".sh")) inName = true;
      // ".Sh" marks an mdoc page, where names and description come from ".Nm" and ".Nd" instead of
      // one line with a dash.
      if (isNameHeading(line, ".Sh")) inName = mdoc = true;
      continue;
    }
    if (line.substr(0, 3) == ".SH" || line.substr(0, 3) == ".Sh" || line.substr(0, 3) == ".SS") break;
    if (mdoc && line.substr(0, 4) == ".Nd ") {
      // mdoc pages write no dash, so one is put in and both page styles are split by the same code
      // below. ".Nm grep ,", ".Nm egrep" and ".Nd print lines" end as "grep , egrep - print
      // lines", giving the names "grep" and "egrep".
      joined += " - ";
      joined += roffLineText(line);
      continue;
    }
    if (mdoc && line.substr(0, 4) == ".Nm ") {
      std::string name = collapse(roffLineText(line));
      if (!name.empty() && name.back() == ',') name.pop_back();
      if (!name.empty()) joined += (joined.empty() ? "" : ", ") + name;
      continue;
    }
    joined += ' ';
    joined += roffLineText(line);
    if (joined.size() > 4096) break;  // a NAME section is one or two lines
  }
  // Escapes are resolved before spaces are squeezed, because "\-" has to become '-' and the
  // separator needs exactly one space on either side. In "git\-log \- Show logs" only the second
  // dash is spaced, so the name stays "git-log".
  const std::string plain = collapse(plainRoff(joined));
  const std::size_t dash = plain.find(" - ");
  const std::string names = dash == std::string::npos ? std::string() : plain.substr(0, dash);
  // Without a separator neither names nor description are set, and the caller gets an empty
  // result.
  if (dash == std::string::npos) return out;
  out.description = collapse(plain.substr(dash + 3));
  std::size_t start = 0;
  // The bound includes names.size() so that the piece after the last comma is handled; start then
  // becomes size + 1 and ends the loop. A trailing comma yields an empty piece, which is dropped,
  // as is any piece with a space in it.
  while (start <= names.size()) {
    std::size_t comma = names.find(',', start);
    if (comma == std::string::npos) comma = names.size();
    std::string name = collapse(std::string_view(names).substr(start, comma - start));
    if (!name.empty() && name.find(' ') == std::string::npos) out.names.push_back(name);
    start = comma + 1;
  }
  return out;
}

bool libInflate(std::string_view bytes, std::string& out, std::size_t limit) {
  out.clear();
  // Data without the gzip signature counts as plain text and is copied up to limit, so callers can
  // pass both kinds of file.
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0x1f ||
      static_cast<unsigned char>(bytes[1]) != 0x8b) {
    out.assign(bytes.substr(0, std::min(bytes.size(), limit)));
    return true;
  }
  z_stream z{};
  // 15 is the largest window size, and adding 32 makes zlib recognise a gzip or zlib header by
  // itself.
  if (inflateInit2(&z, 15 + 32) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 0xFFFFFFFFu));
  char chunk[16384];
  bool good = true;
  // Reaching limit ends the loop with good still true: a result cut at limit is a success, and the
  // data after it is not checked.
  while (out.size() < limit) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    const int rc = inflate(&z, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - z.avail_out);
    if (rc == Z_STREAM_END) {
      // Another member may follow.
      if (z.avail_in == 0) break;
      // The reset keeps the input position, so the next round continues with the following member
      // and its output is appended.
      if (inflateReset(&z) != Z_OK) {
        good = false;
        break;
      }
      continue;
    }
    // Input that stops too early also ends up here, as zlib reports Z_BUF_ERROR once it can make
    // no progress. out keeps what was unpacked up to then, even though false is returned.
    if (rc != Z_OK) {
      good = false;  // damaged, or ends early
      break;
    }
  }
  inflateEnd(&z);
  // The last chunk can overshoot: with a limit of 20000, two full chunks make 32768 bytes, which
  // are cut back here.
  if (out.size() > limit) out.resize(limit);
  return good;
}
