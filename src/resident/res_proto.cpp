// Encoding and checked decoding of the resident copy's messages.
#include "resident/res_proto.h"

#include <algorithm>
#include <cstring>

namespace {

// Collects a payload in out_, low byte first (0x1234 goes out as 34 12). message() then puts the
// header in front, which can only be built once the payload's size is known.
class Writer {
 public:
  void u8(std::uint8_t v) { out_.push_back(std::byte{v}); }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  void str(const std::string& s) {
    u16(static_cast<std::uint16_t>(s.size()));
    for (char c : s) u8(static_cast<std::uint8_t>(c));
  }
  std::vector<std::byte> message(std::uint16_t op) {
    Writer h;
    for (char c : {'T', 'm', 'b', 'R'}) h.u8(static_cast<std::uint8_t>(c));
    h.u16(resProtoVersion);
    h.u16(op);
    h.u32(static_cast<std::uint32_t>(out_.size()));
    h.out_.insert(h.out_.end(), out_.begin(), out_.end());
    return std::move(h.out_);
  }

 private:
  std::vector<std::byte> out_;
};

// Reads fields in order; any read past the end or out of range makes it
// fail for good.
class Reader {
 public:
  explicit Reader(std::span<const std::byte> in) : in_(in) {}
  bool ok() const { return ok_; }
  // Decoders end on this, so bytes left over after the last field make a message malformed just as
  // missing ones do.
  bool atEnd() const { return ok_ && pos_ == in_.size(); }
  std::uint8_t u8() {
    // After a failure reads return 0 and the position stays, so a decoder may read on through
    // several fields and test ok() once.
    if (!ok_ || pos_ >= in_.size()) {
      ok_ = false;
      return 0;
    }
    return std::to_integer<std::uint8_t>(in_[pos_++]);
  }
  std::uint16_t u16() {
    // Read in a statement of its own: within one expression the two u8() calls could run in either
    // order and swap the bytes.
    const std::uint16_t lo = u8();
    return static_cast<std::uint16_t>(lo | (u8() << 8));
  }
  std::uint32_t u32() {
    const std::uint32_t lo = u16();
    return lo | (static_cast<std::uint32_t>(u16()) << 16);
  }
  // A string of at most room bytes without NUL bytes (and, with printable,
  // without control characters).
  std::string str(std::size_t room, bool printable = false) {
    const std::size_t n = u16();
    // pos_ is never beyond the end, so the subtraction cannot wrap.
    if (!ok_ || n > room || n > in_.size() - pos_) {
      ok_ = false;
      return std::string();
    }
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
      const auto c = std::to_integer<unsigned char>(in_[pos_ + i]);
      if (c == 0 || (printable && (c < 0x20 || c == 0x7F))) ok_ = false;
      s[i] = static_cast<char>(c);
    }
    pos_ += n;
    return ok_ ? s : std::string();
  }
  void fail() { ok_ = false; }

 private:
  std::span<const std::byte> in_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// The cells' source (platform/screenimage.h), when the screen has one for
// every cell: the distinct looks first, then for each cell its look's
// number, whether it starts a wide character (bit 0) or is empty (bit 1),
// and its text.
constexpr std::size_t kMaxLooks = 4096;
constexpr std::size_t kSgrRoom = 64;
constexpr std::size_t kCellTextRoom = 32;

// Works out the look numbers before writing anything, because the leading byte already tells
// whether a source follows. Three cells with looks A, A, B give the list A, B and the numbers 0,
// 0, 1.
void writeSource(Writer& w, const ScreenImage& s) {
  const bool has = !s.source.empty() && s.source.size() == s.cells.size();
  std::vector<std::string> looks;
  std::vector<std::uint16_t> lookOf;
  bool fits = has;
  for (std::size_t i = 0; fits && i < s.source.size(); ++i) {
    const std::string& sgr = s.source[i].sgr;
    std::size_t k = 0;
    // The last few looks are the likely ones: a capture changes its look
    // seldom from cell to cell.
    for (k = looks.size(); k > 0 && looks[k - 1] != sgr; --k) {
    }
    // k is one more than the index of the look, so that 0 can mean not listed yet. For the very
    // first cell the list is empty, k becomes 1 and the number stored is 0.
    if (k == 0) {
      const auto it = std::find(looks.begin(), looks.end(), sgr);
      k = static_cast<std::size_t>(it - looks.begin()) + 1;
      if (it == looks.end()) looks.push_back(sgr);
    }
    lookOf.push_back(static_cast<std::uint16_t>(k - 1));
    // One cell over a limit drops the source of the whole screen: a 0 byte is sent and the cells
    // go without it. The limits are those readSource enforces, so it would refuse the message
    // otherwise.
    fits = looks.size() <= kMaxLooks && sgr.size() <= kSgrRoom && s.source[i].text.size() <= kCellTextRoom;
  }
  w.u8(fits ? 1 : 0);
  if (!fits) return;
  w.u16(static_cast<std::uint16_t>(looks.size()));
  for (const std::string& look : looks) w.str(look);
  for (std::size_t i = 0; i < s.source.size(); ++i) {
    w.u16(lookOf[i]);
    w.u8(static_cast<std::uint8_t>((s.source[i].wide ? 1 : 0) | (s.source[i].empty ? 2 : 0)));
    w.str(s.source[i].text);
  }
}

void readSource(Reader& in, ScreenImage& s) {
  const std::uint8_t has = in.u8();
  if (has > 1) in.fail();
  // A 0 byte is valid and leaves the source empty.
  if (has != 1 || !in.ok()) return;
  const std::size_t count = in.u16();
  if (count > kMaxLooks) in.fail();
  std::vector<std::string> looks;
  for (std::size_t k = 0; k < count && in.ok(); ++k) {
    looks.push_back(in.str(kSgrRoom, true));
    // Each look once: the list is as the writer makes it.
    if (std::find(looks.begin(), looks.end() - 1, looks.back()) != looks.end() - 1) in.fail();
  }
  // No count is sent: there is one entry for each cell, so the cells must have been read before.
  s.source.resize(s.cells.size());
  // The looks are listed in the order the cells first use them, and every
  // one is used (the one way the writer lists them).
  std::size_t firstUnused = 0;
  for (std::size_t i = 0; i < s.cells.size() && in.ok(); ++i) {
    TermSourceCell& cell = s.source[i];
    const std::size_t look = in.u16();
    const std::uint8_t flags = in.u8();
    cell.text = in.str(kCellTextRoom);
    // With two looks, the numbers 0, 1, 0 move firstUnused to 1, then 2, and leave it there.
    // Starting with 1 fails, as it is above firstUnused, still 0.
    if (look == firstUnused) ++firstUnused;
    if (look >= looks.size() || look > firstUnused || flags > 3) {
      in.fail();
      break;
    }
    cell.sgr = looks[look];
    cell.wide = (flags & 1) != 0;
    cell.empty = (flags & 2) != 0;
    cell.cell = s.cells[i];
    // What goes to a terminal from here must be fit for it.
    if (!termSourceCellValid(cell)) in.fail();
  }
  if (in.ok() && firstUnused != looks.size()) in.fail();
  if (!in.ok()) s.source.clear();
}

bool knownEnvName(const std::string& name) {
  for (const char* n : resEnvNames)
    if (name == n) return true;
  return false;
}

void writeArgs(Writer& w, const ResRequest& r) {
  w.u16(static_cast<std::uint16_t>(r.topicCode));
  w.u8(r.hasText ? 1 : 0);
  w.str(r.text);
  w.str(r.file);
}

bool readArgs(Reader& in, ResRequest& r) {
  // Sent as its 16 bits and turned back to signed here: -1 travels as FFFFh.
  r.topicCode = static_cast<std::int16_t>(in.u16());
  const std::uint8_t hasText = in.u8();
  if (hasText > 1) in.fail();
  r.hasText = hasText == 1;
  // Only NUL is refused in the text, while the file name may hold no control characters either.
  r.text = in.str(resTextRoom);
  r.file = in.str(resFileRoom, true);
  // A file name is absolute (the copy's working directory is not the
  // caller's) or absent.
  if (!r.file.empty() && r.file[0] != '/') in.fail();
  return in.ok();
}

}  // namespace

// Once the first four bytes match, op and length are written even if the result is false, so they
// count only on true. The limit on length matters to the readers in res_io, which size their
// buffers by it before the payload has come.
bool resDecodeHeader(std::span<const std::byte> header, std::uint16_t* op, std::uint32_t* length) {
  if (header.size() != resHeaderSize) return false;
  if (std::memcmp(header.data(), "TmbR", 4) != 0) return false;
  Reader in(header.subspan(4));
  const std::uint16_t version = in.u16();
  *op = in.u16();
  *length = in.u32();
  return in.ok() && version == resProtoVersion && *length <= resMaxPayload;
}

// The order and width of the fields must mirror resDecodeRequest: nothing in a payload names its
// fields, so a change on one side alone shifts those that follow.
std::vector<std::byte> resEncodeRequest(const ResRequest& r) {
  Writer w;
  switch (r.op) {
    case resOpApi:
      w.u8(static_cast<std::uint8_t>(r.function));
      writeArgs(w, r);
      w.str(r.task);
      break;
    case resOpPopUp: {
      w.u8(static_cast<std::uint8_t>(r.requestCode));
      w.u8(r.pending ? 1 : 0);
      writeArgs(w, r);
      w.str(r.task);
      w.u8(static_cast<std::uint8_t>(r.env.size()));
      for (const auto& [name, value] : r.env) {
        w.str(name);
        w.str(value);
      }
      w.u8(r.screen ? 1 : 0);
      if (r.screen) {
        const ScreenImage& s = *r.screen;
        w.u8(static_cast<std::uint8_t>(s.rows));
        w.u8(static_cast<std::uint8_t>(s.cols));
        w.u8(static_cast<std::uint8_t>(s.cursorRow));
        w.u8(static_cast<std::uint8_t>(s.cursorCol));
        // No count goes ahead of the cells; the reader takes rows times cols of them, 25 by 80
        // giving 2000 cells or 4000 bytes.
        for (std::uint16_t cell : s.cells) w.u16(cell);
        writeSource(w, s);
      }
      break;
    }
    case resOpBind:
      w.str(r.file);
      break;
    // The other operations have no arguments and go out as a bare 12-byte header.
    default:
      break;
  }
  return w.message(r.op);
}

bool resDecodeRequest(std::uint16_t op, std::span<const std::byte> payload, ResRequest& out) {
  out = ResRequest{};
  out.op = op;
  Reader in(payload);
  switch (op) {
    case resOpCheck:
    case resOpRemove:
    case resOpResize:
      break;
    case resOpBind:
      // The server's socket: an absolute name.
      out.file = in.str(resFileRoom, true);
      if (out.file.empty() || out.file[0] != '/') in.fail();
      break;
    case resOpApi:
      out.function = in.u8();
      readArgs(in, out);
      out.task = in.str(resFieldRoom, true);
      break;
    case resOpPopUp: {
      out.requestCode = in.u8();
      if (out.requestCode > 4) in.fail();
      const std::uint8_t pending = in.u8();
      if (pending > 1) in.fail();
      out.pending = pending == 1;
      readArgs(in, out);
      out.task = in.str(resFieldRoom, true);
      const std::uint8_t envCount = in.u8();
      // A name given twice is accepted; resPopUpRun uses the last value.
      if (envCount > std::size(resEnvNames)) in.fail();
      for (int i = 0; i < envCount && in.ok(); ++i) {
        std::string name = in.str(resFieldRoom, true);
        std::string value = in.str(resFieldRoom, true);
        if (!knownEnvName(name)) in.fail();
        out.env.emplace_back(std::move(name), std::move(value));
      }
      const std::uint8_t hasScreen = in.u8();
      if (hasScreen > 1) in.fail();
      if (hasScreen == 1 && in.ok()) {
        ScreenImage s;
        s.rows = in.u8();
        s.cols = in.u8();
        s.cursorRow = in.u8();
        s.cursorCol = in.u8();
        // With both sides between 1 and 255, at most 65025 cells are allocated below; the cursor
        // counts from 0 and must lie inside.
        if (s.rows < 1 || s.cols < 1 || s.cursorRow >= s.rows || s.cursorCol >= s.cols) in.fail();
        if (in.ok()) {
          s.cells.resize(static_cast<std::size_t>(s.rows) * s.cols);
          for (std::uint16_t& cell : s.cells) cell = in.u16();
          readSource(in, s);
        }
        out.screen = std::move(s);
      }
      break;
    }
    default:
      return false;
  }
  // When this is false, out may be partly filled and is not to be used.
  return in.atEnd();
}

std::vector<std::byte> resEncodeAnswer(const ResAnswer& a) {
  Writer w;
  w.u16(a.result);
  w.u16(a.popupKey);
  w.u16(a.lookupKey);
  w.u8(a.swapKind);
  // Cut to what resDecodeAnswer accepts; a longer detail would make the whole answer malformed.
  w.str(a.detail.substr(0, resFieldRoom));
  return w.message(resOpAnswer);
}

bool resDecodeAnswer(std::span<const std::byte> payload, ResAnswer& out) {
  Reader in(payload);
  out.result = in.u16();
  out.popupKey = in.u16();
  out.lookupKey = in.u16();
  out.swapKind = in.u8();
  out.detail = in.str(resFieldRoom);
  return in.atEnd();
}
