#include "info_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

namespace tb {
namespace {

constexpr std::size_t kReadChunk = 65536;
constexpr char kSeparator = '\x1F';
constexpr char kQuote = '\x7F';

std::string lineAt(std::string_view text, std::size_t pos) {
  return std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(pos, text.size())), '\n'));
}

std::string trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

// substr shortens the count to what is there, so a text shorter than the prefix simply compares
// unequal.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The header line's fields: "File: f,  Node: n,  Next: x,  Prev: p,  Up: u".
// A value quoted with 7Fh bytes may hold commas.
std::vector<std::pair<std::string, std::string>> headerFields(std::string_view line) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == ',')) ++at;
    const std::size_t colon = line.find(':', at);
    // Text without a colon ends the list; the fields found so far are kept.
    if (colon == std::string_view::npos) break;
    std::string key = trim(line.substr(at, colon - at));
    at = colon + 1;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::string value;
    if (at < line.size() && line[at] == kQuote) {
      const std::size_t end = line.find(kQuote, at + 1);
      // Without a closing quote the value runs to the end of the line.
      const std::size_t stop = end == std::string_view::npos ? line.size() : end;
      value = std::string(line.substr(at + 1, stop - at - 1));
      at = end == std::string_view::npos ? line.size() : end + 1;
      while (at < line.size() && line[at] != ',') ++at;
    } else {
      // Only a comma ends a plain value, so "Node: a:b, Up: Top" gives Node the value "a:b".
      std::size_t end = line.find(',', at);
      if (end == std::string_view::npos) end = line.size();
      value = trim(line.substr(at, end - at));
      at = end;
    }
    out.emplace_back(std::move(key), std::move(value));
  }
  return out;
}

// One line of the tag table: "Ref:" makes an anchor, "Node:" a node. The offset serves only to
// order entries against each other, never to find a place in the text.
struct TagEntry {
  bool anchor = false;
  std::string name;
  unsigned long long offset = 0;
};

// Lives for one infoParse call. The tags of the main file and its parts collect in one list, while
// indirect is filled from the main file alone.
struct ParseState {
  InfoManual& manual;
  std::vector<std::string> indirect;
  std::vector<TagEntry> tags;
};

// One file's sections: nodes, the indirect table, the tag table, local variables.
bool parseText(std::string_view text, const std::string& fileName, bool isMain, ParseState& st,
               std::string& error) {
  // Anything before the first separator is skipped. A text with no separator adds nothing and
  // still returns true; infoParse then notices if there are no nodes at all.
  std::size_t at = text.find(kSeparator);
  while (at != std::string_view::npos) {
    std::size_t start = at + 1;
    if (start < text.size() && text[start] == '\f') ++start;
    std::size_t eol = text.find('\n', start);
    // Whatever stands on the separator's own line is not part of the header.
    const std::size_t headerStart = eol == std::string_view::npos ? text.size() : eol + 1;
    std::size_t next = text.find(kSeparator, headerStart);
    const std::size_t end = next == std::string_view::npos ? text.size() : next;
    std::size_t headerEnd = text.find('\n', headerStart);
    // A header cannot run past its section, even when the next separator comes before a newline.
    if (headerEnd == std::string_view::npos || headerEnd > end) headerEnd = end;
    const std::string_view header = text.substr(headerStart, headerEnd - headerStart);
    // The newline after the header is stepped over only if there is one; otherwise the body is
    // empty and the subtraction below cannot wrap.
    const std::size_t bodyStart = std::min(headerEnd + 1, end);
    const std::string_view body = text.substr(bodyStart, end - bodyStart);

    if (startsWith(header, "Indirect:")) {
      // An indirect table inside a part is ignored, so the list that infoParse is walking does not
      // grow.
      if (isMain) {
        std::istringstream lines{std::string(body)};
        std::string l;
        while (std::getline(lines, l)) {
          // The last colon splits name from offset, so "find.info-1: 300" yields "find.info-1".
          // The offset is not kept.
          const std::size_t colon = l.rfind(':');
          if (colon == std::string::npos) continue;
          std::string name = trim(std::string_view(l).substr(0, colon));
          // infoReadFile joins the name to the manual's directory; a slash or a dot name would
          // lead out of it or name no file.
          if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
            error = fileName + ":" + lineAt(text, headerStart) + ": bad entry in the indirect table";
            return false;
          }
          st.indirect.push_back(std::move(name));
        }
      }
    } else if (startsWith(header, "Tag Table:")) {
      std::size_t p = 0;
      while (p < body.size()) {
        std::size_t e = body.find('\n', p);
        if (e == std::string_view::npos) e = body.size();
        const std::string_view l = body.substr(p, e - p);
        p = e + 1;
        const bool node = startsWith(l, "Node:"), ref = startsWith(l, "Ref:");
        const std::size_t del = l.rfind(kQuote);
        if ((!node && !ref) || del == std::string_view::npos) continue;
        TagEntry t;
        t.anchor = ref;
        // Takes what lies between the prefix (5 or 4 bytes) and the last 7Fh byte: "Node: Top",
        // 7Fh, "123" gives the name "Top" and offset 123.
        t.name = trim(l.substr(node ? 5 : 4, del - (node ? 5 : 4)));
        // Stops taking digits once the value reaches 2^40, so the multiplication cannot overflow.
        // Without digits the offset stays 0.
        for (std::size_t i = del + 1; i < l.size() && l[i] >= '0' && l[i] <= '9' && t.offset < (1ull << 40); ++i)
          t.offset = t.offset * 10 + static_cast<unsigned>(l[i] - '0');
        st.tags.push_back(std::move(t));
      }
    } else if (startsWith(header, "Local Variables:")) {
      const std::size_t c = body.find("coding:");
      if (c != std::string_view::npos) {
        std::size_t e = body.find('\n', c);
        std::string coding = trim(body.substr(c + 7, (e == std::string_view::npos ? body.size() : e) - c - 7));
        // Setting bit 20h lowers ASCII letters and leaves digits, hyphens and periods alone, so
        // "ISO-8859-1" becomes "iso-8859-1".
        for (char& ch : coding) ch = static_cast<char>(ch | 0x20);
        st.manual.latin1 = coding.find("8859-1") != std::string::npos || coding.find("latin-1") != std::string::npos ||
                           coding == "latin1";
      }
    } else if (!startsWith(header, "End Tag Table") && !trim(header).empty()) {
      // Any other section with a header that is not blank has to be a node; a blank one, as after
      // a closing separator, is passed over.
      InfoNode n;
      bool named = false;
      // Keys not listed here, such as "File", are ignored; of a repeated key the last value
      // counts.
      for (auto& [key, value] : headerFields(header)) {
        if (key == "Node") n.name = value, named = true;
        else if (key == "Next") n.next = value;
        else if (key == "Prev" || key == "Previous") n.prev = value;
        else if (key == "Up") n.up = value;
      }
      if (!named || n.name.empty()) {
        error = fileName + ":" + lineAt(text, headerStart) + ": node header without a node name: '" +
                std::string(header.substr(0, 60)) + "'";
        return false;
      }
      n.body = std::string(body);
      n.part = fileName;
      st.manual.nodes.push_back(std::move(n));
    }
    at = next;
  }
  return true;
}

// Each anchor stands in the node whose tag-table offset is the largest not
// after its own.
void placeAnchors(ParseState& st) {
  // The pointers lead into st.tags, which must not change while they are in use.
  std::vector<const TagEntry*> nodes;
  for (const TagEntry& t : st.tags)
    if (!t.anchor) nodes.push_back(&t);
  std::stable_sort(nodes.begin(), nodes.end(), [](const TagEntry* a, const TagEntry* b) { return a->offset < b->offset; });
  for (const TagEntry& t : st.tags) {
    if (!t.anchor) continue;
    // Finds the first node beyond the anchor; the one before it is the holder. With nodes at 100
    // and 500, an anchor at 450 belongs to the first and one at 500 to the second.
    auto it = std::upper_bound(nodes.begin(), nodes.end(), t.offset,
                               [](unsigned long long off, const TagEntry* n) { return off < n->offset; });
    // No node starts at or before this anchor, so it is dropped.
    if (it == nodes.begin()) continue;
    // emplace keeps the first entry when an anchor name occurs twice.
    st.manual.anchors.emplace(t.name, (*(it - 1))->name);
  }
}

// "16 MiB", "512 KiB" or "300 bytes".
std::string sizeText(std::size_t n) {
  if (n >= (std::size_t{1} << 20) && n % (std::size_t{1} << 20) == 0) return std::to_string(n >> 20) + " MiB";
  if (n >= 1024 && n % 1024 == 0) return std::to_string(n >> 10) + " KiB";
  return std::to_string(n) + " bytes";
}

// gzip data inflated piece by piece as it comes, one member after another,
// into `out`, never past `limit` bytes of it.
class Inflater {
 public:
  explicit Inflater(std::size_t limit) : limit_(limit) {}
  ~Inflater() {
    if (started_) inflateEnd(&zs_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Takes the next bytes of the data. false with a reason when the data is
  // damaged or its text passes the limit.
  bool feed(std::string_view bytes, std::string& out, std::string& error) {
    while (!bytes.empty()) {
      if (state_ == State::between) {
        // After a member: another member, or zero bytes of padding to the end.
        if (bytes[0] == '\0') {
          state_ = State::padding;
        } else if (static_cast<unsigned char>(bytes[0]) == 0x1F) {
          inflateReset(&zs_);
          state_ = State::member;
        } else {
          error = "unexpected bytes after the end of the gzip data";
          return false;
        }
      }
      if (state_ == State::padding) {
        if (bytes.find_first_not_of('\0') != std::string_view::npos) {
          error = "unexpected bytes after the end of the gzip data";
          return false;
        }
        return true;
      }
      const std::size_t used = inflateSome(bytes, out, error);
      if (used == kFailed) return false;
      bytes.remove_prefix(used);
    }
    return true;
  }

  // Whether feed() failed because the text passes the limit.
  bool overLimit() const { return overLimit_; }

  // The data has ended: false when it ended inside a member.
  bool finish(std::string& error) const {
    if (state_ == State::member) {
      error = "the gzip data ends early (truncated file)";
      return false;
    }
    return true;
  }

 private:
  static constexpr std::size_t kFailed = ~std::size_t{0};
  enum class State { member, between, padding };

  // Inflates bytes of the current member up to its end; how many it took,
  // or kFailed.
  std::size_t inflateSome(std::string_view bytes, std::string& out, std::string& error) {
    if (!started_) {
      if (inflateInit2(&zs_, 15 + 16) != Z_OK) {
        error = "cannot start the gzip decoder";
        return kFailed;
      }
      started_ = true;
    }
    zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs_.avail_in = static_cast<uInt>(bytes.size());
    char buf[65536];
    for (;;) {
      zs_.next_out = reinterpret_cast<Bytef*>(buf);
      zs_.avail_out = sizeof buf;
      const uInt inBefore = zs_.avail_in;
      const int rc = inflate(&zs_, Z_NO_FLUSH);
      const std::size_t made = sizeof buf - zs_.avail_out;
      if (made > limit_ - std::min(limit_, out.size())) {
        overLimit_ = true;
        error = "the gzip data inflates to more than " + sizeText(limit_);
        return kFailed;
      }
      out.append(buf, made);
      if (rc == Z_STREAM_END) {
        state_ = State::between;
        return bytes.size() - zs_.avail_in;
      }
      if ((rc == Z_OK || rc == Z_BUF_ERROR) && zs_.avail_in == 0 && zs_.avail_out != 0)
        return bytes.size();  // all taken; the member goes on in the next bytes
      // Going on needs progress: input taken or output made.
      if ((rc == Z_OK || rc == Z_BUF_ERROR) && (made > 0 || zs_.avail_in != inBefore)) continue;
      error = std::string("damaged gzip data") + (zs_.msg ? std::string(": ") + zs_.msg : std::string());
      return kFailed;
    }
  }

  std::size_t limit_;
  z_stream zs_{};
  bool started_ = false, overLimit_ = false;
  State state_ = State::member;
};

}  // namespace

bool infoReadText(const std::string& path, std::size_t& used, std::size_t limit, std::string& out,
                  std::string& error) {
  out.clear();
  // The open never waits (a FIFO without a writer would block it for ever);
  // anything but a regular file is refused before a byte is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open '" + path + "': " + std::strerror(errno);
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "'" + path + "' is not a regular file";
    return false;
  }
  const std::size_t room = limit - std::min(limit, used);
  const std::string tooLarge = path + ": the manual's text passes " + sizeText(limit) +
                               ", the most an Info manual is imported with";
  // The text of a file is never much smaller than the file: plain text is
  // the file, and gzip data is larger than its text only by its framing. A
  // file larger than the room left (and that framing) is refused unread, so
  // that a huge or sparse file costs no time either.
  if (static_cast<unsigned long long>(st.st_size) > room + room / 256 + kReadChunk) {
    error = tooLarge;
    return false;
  }
  std::string chunk(kReadChunk, '\0');
  Inflater gzip(room);
  bool compressed = false, first = true;
  for (;;) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read '" + path + "': " + std::strerror(errno);
      out.clear();
      return false;
    }
    if (n == 0) break;
    const std::string_view got(chunk.data(), static_cast<std::size_t>(n));
    if (first) {
      // Text unless it opens with gzip's magic.
      compressed = got.size() >= 2 && static_cast<unsigned char>(got[0]) == 0x1F &&
                   static_cast<unsigned char>(got[1]) == 0x8B;
      first = false;
    }
    bool ok = true;
    if (!compressed) {
      ok = got.size() <= room - std::min(room, out.size());
      if (ok) out.append(got);
      else error = tooLarge;
    } else if (!gzip.feed(got, out, error)) {
      ok = false;
      error = gzip.overLimit() ? tooLarge : path + ": " + error;
    }
    if (!ok) {
      out.clear();
      return false;
    }
  }
  if (compressed && !gzip.finish(error)) {
    error = path + ": " + error;
    out.clear();
    return false;
  }
  used += out.size();
  return true;
}

bool infoInflate(std::string_view bytes, std::string& out, std::string& error, std::size_t limit) {
  out.clear();
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0x1F || static_cast<unsigned char>(bytes[1]) != 0x8B) {
    out.assign(bytes);
    return true;
  }
  Inflater gzip(limit);
  // Fed in pieces as a file is read, so that this and infoReadText agree.
  for (std::size_t at = 0; at < bytes.size(); at += kReadChunk)
    if (!gzip.feed(bytes.substr(at, kReadChunk), out, error)) {
      out.clear();
      return false;
    }
  if (!gzip.finish(error)) {
    out.clear();
    return false;
  }
  return true;
}

bool infoParse(std::string_view text, const std::string& fileName, const InfoPartReader& readPart,
               InfoManual& out, std::string& error) {
  // out.file is left alone, since infoReadFile sets it before calling.
  out.nodes.clear();
  out.anchors.clear();
  out.latin1 = false;
  ParseState st{out, {}, {}};
  if (!parseText(text, fileName, true, st, error)) return false;
  for (const std::string& part : st.indirect) {
    std::string partText, why;
    // An empty readPart is allowed as long as the manual is not split.
    if (!readPart || !readPart(part, partText, why)) {
      error = fileName + ": cannot read the part '" + part + "'" + (why.empty() ? "" : ": " + why);
      return false;
    }
    if (!parseText(partText, part, false, st, error)) return false;
  }
  if (out.nodes.empty()) {
    error = fileName + ": no node found: not an Info file, or an empty one";
    return false;
  }
  placeAnchors(st);
  return true;
}

bool infoReadFile(const std::string& path, InfoManual& out, std::string& error, std::size_t limit) {
  std::size_t used = 0;
  std::string text;
  if (!infoReadText(path, used, limit, text, error)) return false;
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string stem = slash == std::string::npos ? path : path.substr(slash + 1);
  if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, ".gz") == 0) stem.resize(stem.size() - 3);
  if (stem.size() > 5 && stem.compare(stem.size() - 5, 5, ".info") == 0) stem.resize(stem.size() - 5);
  out.file = stem;
  // Every part takes from what is left of the limit.
  auto readPart = [&](const std::string& name, std::string& partText, std::string& why) {
    const std::string plain = dir + "/" + name;
    struct stat st {};
    const std::string chosen = ::stat(plain.c_str(), &st) == 0 ? plain : plain + ".gz";
    return infoReadText(chosen, used, limit, partText, why);
  };
  return infoParse(text, path, readPart, out, error);
}

}  // namespace tb
