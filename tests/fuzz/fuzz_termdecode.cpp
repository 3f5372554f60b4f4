// Any bytes as terminal input: fed to the decoder in chunks that arrive at
// times taken from the data, with polls in between. Nothing may read
// outside a buffer, and:
//  - every key is a PC key word (a scan code a PC keyboard has, or a
//    character with scan code 0) or one of the wheel's two words, never 0
//    and never the resize word;
//  - every mouse report has a cell position of 0 or more and buttons 0..7;
//  - no byte gives more than one event (Esc Esc, two keys, is two bytes);
//  - the deadline is kept: a poll before it gives nothing, a poll at it
//    leaves nothing waiting;
//  - how the bytes were cut into reads does not matter when they all
//    arrive before the Esc time-out: one read, the reads of the data and
//    one byte at a time give the same events.
//
// Input: one byte of set-up (bit 0 the rxvt flavour, bit 1 a single-byte
// terminal, bits 2..6 which sequences of a terminal description are
// added), then chunks: a control byte (bits 0..3 the length minus 1, bit 4
// a time step in the next byte, bit 5 a poll before the chunk, bit 6 a poll
// at the deadline after it) and the chunk's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"
#include "platform/terminput.h"

namespace {

using Events = std::vector<PcInputEvent>;

[[noreturn]] void fail(const char* what, unsigned value = 0) {
  std::fprintf(stderr, "fuzz_termdecode: %s (%04x)\n", what, value);
  std::abort();
}

bool validKeyWord(std::uint16_t word) {
  const unsigned scan = word >> 8, ch = word & 0xFF;
  if (word == 0 || word == pcResizeKeyWord) return false;
  // A notch of the mouse wheel arrives as one of its two words.
  if (word == pcWheelUpKeyWord || word == pcWheelDownKeyWord) return true;
  if (scan == 0) return ch != 0;  // a character no key types directly
  return scan <= 0xA6 || scan == 0xE0;
}

void checkEvents(const Events& events, std::size_t from) {
  for (std::size_t i = from; i < events.size(); ++i) {
    const PcInputEvent& e = events[i];
    if (e.kind == PcInputEvent::Key) {
      if (!validKeyWord(e.word)) fail("not a PC key word", e.word);
    } else if (e.kind == PcInputEvent::Mouse) {
      if (e.col < 0 || e.row < 0) fail("mouse position below 0");
      if (e.buttons < 0 || e.buttons > 7) fail("mouse buttons out of range", static_cast<unsigned>(e.buttons));
    } else {
      fail("unknown event kind", e.kind);
    }
  }
}

bool sameEvents(const Events& a, const Events& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].word != b[i].word || a[i].col != b[i].col ||
        a[i].row != b[i].row || a[i].buttons != b[i].buttons)
      return false;
  }
  return true;
}

// Keys a terminal description may name that the built-in rules do not know.
struct Extra {
  const char* bytes;
  std::uint16_t word;
};
constexpr Extra kExtras[] = {
    {"\x1b[29~", 0x4400},  // the menu key, taken as F10
    {"\x1bOl", 0x332C},    // the keypad's comma
    {"\x1b[34~", 0x8600},  // F20, taken as F12
    {"\x1b[N", 0x3C00},    // F2 of the SCO console
    {"\x1bOA", 0x4800},    // Up, known to the built-in rules as well
    {"\x1b[M", 0x3B00},    // F1 of the SCO console, the start of a mouse report
};

TermDecoder makeDecoder(std::uint8_t setup) {
  TermDecoder d(setup & 1 ? TermFlavour::Rxvt : TermFlavour::Xterm, (setup & 2) == 0);
  for (int i = 0; i < 6; ++i)
    if (setup & (4 << i)) d.addSequence(kExtras[i].bytes, kExtras[i].word);
  return d;
}

struct Chunk {
  std::string_view bytes;
  std::uint64_t step = 0;
  bool pollBefore = false, pollAfter = false;
};

std::vector<Chunk> chunksOf(const std::uint8_t* data, std::size_t size) {
  std::vector<Chunk> chunks;
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t c = data[i++];
    Chunk k;
    if (c & 0x10) {
      if (i >= size) break;
      k.step = data[i++];
    }
    k.pollBefore = (c & 0x20) != 0;
    k.pollAfter = (c & 0x40) != 0;
    const std::size_t len = std::min<std::size_t>((c & 0x0F) + 1, size - i);
    k.bytes = std::string_view(reinterpret_cast<const char*>(data + i), len);
    i += len;
    chunks.push_back(k);
  }
  return chunks;
}

// A poll before the deadline gives nothing; one at it leaves nothing
// waiting.
void pollAtDeadline(TermDecoder& d, Events& out) {
  const std::uint64_t due = d.deadline();
  if (due == 0) return;
  const std::size_t before = out.size();
  d.poll(due - 1, out);
  if (out.size() != before || d.deadline() != due) fail("poll before the deadline acted");
  d.poll(due, out);
  if (d.deadline() != 0) fail("poll at the deadline left bytes waiting");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool wordsChecked = [] {
    for (int k = 0; k <= static_cast<int>(TermKey::BackTab); ++k)
      for (int mods = 0; mods < 8; ++mods)
        if (!validKeyWord(termKeyWord(static_cast<TermKey>(k), mods))) fail("termKeyWord", k);
    return true;
  }();
  (void)wordsChecked;
  if (size == 0) return 0;
  const std::uint8_t setup = data[0];
  const std::vector<Chunk> chunks = chunksOf(data + 1, size - 1);
  std::string all;
  for (const Chunk& c : chunks) all.append(c.bytes);
  (void)termFlavourFor(chunks.empty() ? std::string_view() : chunks[0].bytes);

  // Timed: reads arrive over time, with polls between them.
  {
    TermDecoder d = makeDecoder(setup);
    Events out;
    std::uint64_t now = 1000;
    for (const Chunk& c : chunks) {
      now += c.step;
      if (c.pollBefore) d.poll(now, out);
      const std::size_t before = out.size();
      d.feed(c.bytes, now, out);
      checkEvents(out, before);
      if (c.pollAfter) {
        const std::size_t at = out.size();
        pollAtDeadline(d, out);
        checkEvents(out, at);
      }
    }
    const std::size_t at = out.size();
    pollAtDeadline(d, out);
    checkEvents(out, at);
    if (out.size() > all.size()) fail("more events than bytes", static_cast<unsigned>(out.size()));
  }

  // All at once: the cut of the reads must not matter.
  Events whole, pieces, bytes;
  {
    TermDecoder d = makeDecoder(setup);
    d.feed(all, 0, whole);
    pollAtDeadline(d, whole);
  }
  {
    TermDecoder d = makeDecoder(setup);
    for (const Chunk& c : chunks) d.feed(c.bytes, 0, pieces);
    pollAtDeadline(d, pieces);
  }
  {
    TermDecoder d = makeDecoder(setup);
    for (std::size_t i = 0; i < all.size(); ++i) d.feed(std::string_view(all).substr(i, 1), 0, bytes);
    pollAtDeadline(d, bytes);
  }
  checkEvents(whole, 0);
  if (!sameEvents(whole, pieces)) fail("events depend on how the reads were cut");
  if (!sameEvents(whole, bytes)) fail("events differ when fed one byte at a time");
  return 0;
}
