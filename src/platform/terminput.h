// The terminal input decoder: a push parser that turns the bytes a terminal
// sends into BIOS key words (scan << 8 | character) and mouse reports, for
// the sequences of xterm, tmux/screen, the Linux console and rxvt.
//
// Time is an explicit input: every feed and poll says what time it is (in
// milliseconds). A lone Esc becomes the Esc key once kEscTimeoutMs have passed
// without a following byte; Esc followed at once by a key is Alt plus that
// key. Mouse reports are SGR (mode 1006); the wheel's become the pseudo key
// words of platform/pc.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

inline constexpr uint64_t kEscTimeoutMs = 25;

enum class TermFlavour : uint8_t {
  Xterm,  // xterm, tmux, screen and the like
  Rxvt,   // rxvt and the Linux console: CSI 23~/24~ are Shift+F1/F2
};

TermFlavour termFlavourFor(std::string_view term);

class TermDecoder {
 public:
  explicit TermDecoder(TermFlavour flavour = TermFlavour::Xterm, bool utf8 = true)
      : flavour_(flavour), utf8_(utf8) {}
  // Adds a sequence from the terminal description (a key the built-in rules
  // do not know); the longest known sequence wins.
  void addSequence(std::string_view bytes, uint16_t word);
  // Takes bytes that arrived at nowMs; decoded events are appended to out.
  void feed(std::string_view bytes, uint64_t nowMs, std::vector<PcInputEvent>& out);
  // Lets time pass: an Esc left waiting since kEscTimeoutMs becomes a key.
  void poll(uint64_t nowMs, std::vector<PcInputEvent>& out);
  // The terminal sends Alt plus a character as that character with its high
  // bit set (eight-bit meta, as xterm by default): outside text entry such a
  // character of U+00A0..U+00FF whose low seven bits are a letter or digit
  // is Alt plus that letter or digit. In text entry it stays the character
  // typed (real Latin-1 text).
  void setEightBitMeta(bool on) { eightBitMeta_ = on; }
  void setTextEntry(bool on) { textEntry_ = on; }
  // Milliseconds at which poll must run next; 0 when nothing waits.
  uint64_t deadline() const { return pending_.empty() ? 0 : since_ + kEscTimeoutMs; }

 private:
  enum class Parse { Done, NeedMore, Invalid };
  void run(bool timedOut, std::vector<PcInputEvent>& out);
  Parse parseOne(std::string_view in, size_t* used, std::vector<PcInputEvent>& out);
  Parse parseEscape(std::string_view in, size_t* used, std::vector<PcInputEvent>& out);
  Parse parseCsi(std::string_view in, size_t* used, std::vector<PcInputEvent>& out, bool alt);
  Parse parseSs3(std::string_view in, size_t* used, std::vector<PcInputEvent>& out, bool alt);
  Parse parseText(std::string_view in, size_t* used, std::vector<PcInputEvent>& out);
  void key(uint16_t word, std::vector<PcInputEvent>& out);
  void mouse(int b, int x, int y, bool release, std::vector<PcInputEvent>& out);

  // The key of a character of U+0080..U+00FF typed: Alt plus its low seven
  // bits where they are meant so, else the character.
  void typed(char32_t cp, std::vector<PcInputEvent>& out);

  TermFlavour flavour_;
  bool utf8_;
  bool eightBitMeta_ = false;
  bool textEntry_ = false;
  std::string pending_;
  uint64_t since_ = 0;
  int buttons_ = 0;
  std::vector<std::pair<std::string, uint16_t>> extra_;
};

// The BIOS key word of a key decoded with xterm-style modifiers
// (bit 0 Shift, 1 Alt, 2 Ctrl). Exposed for tests.
enum class TermKey : uint8_t {
  Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, BackTab,
};
uint16_t termKeyWord(TermKey key, int mods);
