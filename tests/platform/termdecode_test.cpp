// The terminal input decoder: byte strings as xterm, tmux, rxvt and the
// Linux console send them, and the key codes they must give.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/terminput.h"

namespace {

// A key word as the program reads it: the character, or the negated scan
// code of an extended key.
int keyCode(uint16_t word) {
  int ch = word & 0xFF, scan = word >> 8;
  if (ch == 0 || (ch == 0xE0 && scan != 0)) return -scan;
  return ch;
}

// Feeds the bytes at once and lets the Esc timeout pass; the key codes in
// order (mouse reports are left out).
std::vector<int> decode(std::string_view bytes, TermFlavour flavour = TermFlavour::Xterm) {
  TermDecoder d(flavour);
  std::vector<PcInputEvent> out;
  d.feed(bytes, 1000, out);
  d.poll(1000 + kEscTimeoutMs, out);
  std::vector<int> keys;
  for (const PcInputEvent& e : out)
    if (e.kind == PcInputEvent::Key) keys.push_back(keyCode(e.word));
  return keys;
}

struct KeyCase {
  const char* bytes;
  int key;
};

TEST(TermDecode, SequencesGiveTheirKeyCodes) {
  const KeyCase cases[] = {
      // Cursor and editing keys, normal and application cursor mode.
      {"\x1b[A", -72}, {"\x1b[B", -80}, {"\x1b[D", -75}, {"\x1b[C", -77},
      {"\x1bOA", -72}, {"\x1bOB", -80}, {"\x1bOD", -75}, {"\x1bOC", -77},
      {"\x1b[H", -71}, {"\x1b[F", -79}, {"\x1bOH", -71}, {"\x1bOF", -79},
      {"\x1b[1~", -71}, {"\x1b[4~", -79}, {"\x1b[7~", -71}, {"\x1b[8~", -79},
      {"\x1b[5~", -73}, {"\x1b[6~", -81}, {"\x1b[2~", -82}, {"\x1b[3~", -83},
      // Function keys: xterm, rxvt, the Linux console.
      {"\x1bOP", -59}, {"\x1bOQ", -60}, {"\x1bOR", -61}, {"\x1bOS", -62},
      {"\x1b[11~", -59}, {"\x1b[12~", -60}, {"\x1b[13~", -61}, {"\x1b[14~", -62},
      {"\x1b[15~", -63}, {"\x1b[17~", -64}, {"\x1b[18~", -65}, {"\x1b[19~", -66},
      {"\x1b[20~", -67}, {"\x1b[21~", -68}, {"\x1b[23~", -133}, {"\x1b[24~", -134},
      {"\x1b[[A", -59}, {"\x1b[[B", -60}, {"\x1b[[C", -61}, {"\x1b[[D", -62}, {"\x1b[[E", -63},
      // Shift.
      {"\x1b[1;2P", -84}, {"\x1b[1;2Q", -85}, {"\x1bO2R", -86}, {"\x1b[1;2S", -87},
      {"\x1b[15;2~", -88}, {"\x1b[21;2~", -93}, {"\x1b[23;2~", -135}, {"\x1b[24;2~", -136},
      {"\x1b[25~", -86}, {"\x1b[26~", -87}, {"\x1b[28~", -88}, {"\x1b[34~", -93},
      {"\x1b[1;2A", -72}, {"\x1b[Z", -15},
      // Ctrl.
      {"\x1b[1;5P", -94}, {"\x1b[15;5~", -98}, {"\x1b[21;5~", -103}, {"\x1b[24;5~", -138},
      {"\x1b[1;5D", -115}, {"\x1b[1;5C", -116}, {"\x1b[1;5H", -119}, {"\x1b[1;5F", -117},
      {"\x1b[5;5~", -132}, {"\x1b[6;5~", -118}, {"\x1b[1;5A", -141}, {"\x1b[1;5B", -145},
      {"\x1b[3;5~", -147}, {"\x1bOd", -115}, {"\x1bOc", -116},
      // Alt, as a modifier and as an Esc before the key.
      {"\x1b[1;3A", -152}, {"\x1b[1;3B", -160}, {"\x1b[1;3P", -104}, {"\x1b[21;3~", -113},
      {"\x1b\x1b[A", -152}, {"\x1b\x1bOP", -104},
      {"\x1b" "a", -30}, {"\x1b" "b", -48}, {"\x1b" "c", -46}, {"\x1bx", -45}, {"\x1bX", -45},
      {"\x1bz", -44}, {"\x1b" "1", -120}, {"\x1b" "9", -128}, {"\x1b" "0", -129},
      {"\x1b-", -130}, {"\x1b=", -131}, {"\x1b\x7f", -14}, {"\x1b\r", -28},
      // Single bytes.
      {"\t", 9}, {"\r", 13}, {"\x7f", 8}, {"\x08", 8}, {"\x01", 1}, {"\x03", 3}, {"\x1a", 26},
      {"a", 'a'}, {"Z", 'Z'}, {" ", ' '}, {"+", '+'},
      // Text in UTF-8 becomes code page 437.
      {"\xC3\xA9", 0x82}, {"\xE2\x95\x90", 0xCD}, {"\xE2\x96\x88", 0xDB}, {"\xCE\xB1", 0xE0},
      // The keypad in application mode.
      {"\x1bOM", 13}, {"\x1bOk", '+'}, {"\x1bOm", '-'}, {"\x1bOj", '*'}, {"\x1bOo", '/'},
      {"\x1bOp", '0'}, {"\x1bOy", '9'}, {"\x1b[E", -76},
      // xterm's modifyOtherKeys.
      {"\x1b[27;5;97~", 1}, {"\x1b[27;3;97~", -30}, {"\x1b[27;2;9~", -15},
  };
  for (const KeyCase& c : cases) {
    std::vector<int> keys = decode(c.bytes);
    ASSERT_EQ(keys.size(), 1u) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(keys[0], c.key) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(TermDecode, RxvtAndTheConsoleReadTheirOwnSequences) {
  const KeyCase cases[] = {
      {"\x1b[23~", -84}, {"\x1b[24~", -85}, {"\x1b[25~", -86}, {"\x1b[11^", -94},
      {"\x1b[21^", -103}, {"\x1b[13$", -86}, {"\x1b[a", -72}, {"\x1b[d", -75},
      {"\x1bOd", -115}, {"\x1b[7~", -71}, {"\x1b[8~", -79}, {"\x1b[[A", -59},
  };
  for (const KeyCase& c : cases) {
    std::vector<int> keys = decode(c.bytes, TermFlavour::Rxvt);
    ASSERT_EQ(keys.size(), 1u) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(keys[0], c.key) << testing::PrintToString(std::string(c.bytes));
  }
  EXPECT_EQ(termFlavourFor("linux"), TermFlavour::Rxvt);
  EXPECT_EQ(termFlavourFor("rxvt-unicode-256color"), TermFlavour::Rxvt);
  EXPECT_EQ(termFlavourFor("xterm-256color"), TermFlavour::Xterm);
  EXPECT_EQ(termFlavourFor("tmux-256color"), TermFlavour::Xterm);
}

TEST(TermDecode, EscAloneBecomesEscOnlyAfterTheTimeout) {
  TermDecoder d;
  std::vector<PcInputEvent> out;
  d.feed("\x1b", 100, out);
  EXPECT_EQ(d.deadline(), 100 + kEscTimeoutMs);
  d.poll(100 + kEscTimeoutMs - 1, out);
  EXPECT_TRUE(out.empty());
  d.poll(100 + kEscTimeoutMs, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].word, 0x011B);
  EXPECT_EQ(d.deadline(), 0u);

  // Esc and a key within the timeout: Alt plus the key.
  out.clear();
  d.feed("\x1b", 200, out);
  d.feed("x", 210, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(keyCode(out[0].word), -45);

  // Esc, then a key after the timeout: two keys.
  out.clear();
  d.feed("\x1b", 300, out);
  d.poll(300 + kEscTimeoutMs, out);
  d.feed("x", 340, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(keyCode(out[0].word), 27);
  EXPECT_EQ(keyCode(out[1].word), 'x');

  // Esc pressed twice: two Esc keys.
  EXPECT_EQ(decode("\x1b\x1b"), (std::vector<int>{27, 27}));
  // Esc [ and Esc O alone are Alt+[ and Alt+O (Alt+Shift+o).
  EXPECT_EQ(decode("\x1b["), (std::vector<int>{-26}));
  EXPECT_EQ(decode("\x1bO"), (std::vector<int>{-24}));
}

TEST(TermDecode, ASequenceCutByAReadIsJoined) {
  TermDecoder d;
  std::vector<PcInputEvent> out;
  d.feed("\x1b[1", 0, out);
  d.feed(";5", 1, out);
  EXPECT_TRUE(out.empty());
  d.feed("Dq\xE2\x95", 2, out);
  d.feed("\x90", 3, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(keyCode(out[0].word), -115);
  EXPECT_EQ(keyCode(out[1].word), 'q');
  EXPECT_EQ(keyCode(out[2].word), 0xCD);
}

TEST(TermDecode, UnknownSequencesAndRepliesAreDropped) {
  EXPECT_EQ(decode("\x1b[?1;2c" "a"), (std::vector<int>{'a'}));
  EXPECT_EQ(decode("\x1b[99~b"), (std::vector<int>{'b'}));
  EXPECT_EQ(decode("\x1b[200~c"), (std::vector<int>{'c'}));
  EXPECT_EQ(decode("\x80\xFF" "d"), (std::vector<int>{'d'}));
  EXPECT_EQ(decode("\xE2\x82\xAC" "e"), (std::vector<int>{'e'}));  // euro: no byte in code page 437
  EXPECT_EQ(decode("\x1b[1;5"), (std::vector<int>{}));           // cut for good
}

TEST(TermDecode, SequencesFromTheTerminalDescriptionAddKeys) {
  TermDecoder d;
  d.addSequence("\x1b[Q~", 0x4400);  // some terminal's F10
  d.addSequence("\x1bOA", 0x1234);   // known already: the built-in rule wins
  std::vector<PcInputEvent> out;
  d.feed("\x1b[Q~\x1bOA", 0, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(keyCode(out[0].word), -68);
  EXPECT_EQ(keyCode(out[1].word), -72);
}

TEST(TermDecode, ADescriptionKeyThatLooksLikeAMouseReportLeavesTheButtonsAlone) {
  // The SCO console's F1 is Esc [ M, the start of an X10 mouse report.
  TermDecoder d;
  d.addSequence("\x1b[M", 0x3B00);
  std::vector<PcInputEvent> out;
  d.feed("\x1b[M !!", 0, out);
  d.feed("\x1b[<34;5;5M", 0, out);  // right button dragged, nothing else held
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(keyCode(out[0].word), -59);
  ASSERT_EQ(out.back().kind, PcInputEvent::Mouse);
  EXPECT_EQ(out.back().buttons, 2);
}

TEST(TermDecode, MouseReportsKeepPositionAndButtons) {
  struct MouseCase {
    const char* bytes;
    int col, row, buttons;
  } cases[] = {
      {"\x1b[<0;11;4M", 10, 3, 1},   // left press
      {"\x1b[<32;12;4M", 11, 3, 1},  // drag
      {"\x1b[<2;12;4M", 11, 3, 3},   // right press too
      // A release lets go of every button: terminals lose release reports.
      {"\x1b[<0;12;5m", 11, 4, 0},   // left release: the right one goes up too
      {"\x1b[<0;12;5M", 11, 4, 1},   // left press
      {"\x1b[<2;12;5m", 11, 4, 0},   // a release reported for the right button
      {"\x1b[<2;12;5m", 11, 4, 0},   // a release with nothing held
      {"\x1b[<35;40;20M", 39, 19, 0},  // motion, no button
      {"\x1b[<1;1;1M", 0, 0, 4},     // middle press
      {"\x1b[<35;2;1M", 1, 0, 0},    // motion without buttons: all up
      {"\x1b[M !!", 0, 0, 1},        // X10 form: left press at (1, 1)
      {"\x1b[M#!!", 0, 0, 0},        // X10 release
  };
  TermDecoder d;
  for (const MouseCase& c : cases) {
    std::vector<PcInputEvent> out;
    d.feed(c.bytes, 0, out);
    ASSERT_EQ(out.size(), 1u) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(out[0].kind, PcInputEvent::Mouse);
    EXPECT_EQ(out[0].col, c.col) << c.bytes;
    EXPECT_EQ(out[0].row, c.row) << c.bytes;
    EXPECT_EQ(out[0].buttons, c.buttons) << c.bytes;
  }
}

// A notch of the wheel is a pseudo key word; sideways wheels and releases
// give nothing.
TEST(TermDecode, TheWheelGivesItsPseudoKeys) {
  const struct {
    const char* bytes;
    std::vector<uint16_t> words;
  } cases[] = {
      {"\x1b[<64;5;5M", {pcWheelUpKeyWord}},
      {"\x1b[<65;5;5M", {pcWheelDownKeyWord}},
      {"\x1b[<64;5;5M\x1b[<64;5;5M\x1b[<65;9;2M", {pcWheelUpKeyWord, pcWheelUpKeyWord, pcWheelDownKeyWord}},
      {"\x1b[<80;5;5M", {pcWheelUpKeyWord}},  // with Ctrl
      {"\x1b[<66;5;5M\x1b[<67;5;5M", {}},
      {"\x1b[<64;5;5m", {}},
  };
  for (const auto& c : cases) {
    TermDecoder d;
    std::vector<PcInputEvent> out;
    d.feed(c.bytes, 0, out);
    std::vector<uint16_t> words;
    for (const PcInputEvent& e : out) {
      EXPECT_EQ(e.kind, PcInputEvent::Key) << testing::PrintToString(std::string(c.bytes));
      words.push_back(e.word);
    }
    EXPECT_EQ(words, c.words) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(TermDecode, RandomBytesNeverStallOrCrash) {
  std::mt19937 rng(7);
  const std::string alphabet = "\x1b[O;0123456789~<Mm$^@ABCDHFPQRSZabcdx\x7f\r\t\xC3\xA9\xE2";
  for (int round = 0; round < 2000; ++round) {
    TermDecoder d(round % 2 ? TermFlavour::Rxvt : TermFlavour::Xterm);
    std::string bytes;
    int len = static_cast<int>(rng() % 24);
    for (int i = 0; i < len; ++i) bytes += alphabet[rng() % alphabet.size()];
    std::vector<PcInputEvent> out;
    d.feed(bytes, 0, out);
    d.poll(kEscTimeoutMs, out);
    EXPECT_EQ(d.deadline(), 0u) << testing::PrintToString(bytes);
  }
}

}  // namespace

// Eight-bit meta (xterm's default): Alt plus a key arrives as the key with
// its high bit set, in UTF-8 ("\xC3\xA7" for Alt+G). Outside an input line
// that is the Alt key; in one, and on a terminal that does not send meta so,
// the character typed.
TEST(TermDecode, EightBitMetaIsAltOutsideAnInputLine) {
  const struct {
    const char* bytes;
    bool meta, textEntry, utf8;
    int key;
  } cases[] = {
      {"\xC3\xA7", true, false, true, -0x22},    // Alt+G
      {"\xC3\x87", true, false, true, -0x22},    // Alt+Shift+G: the same Alt key
      {"\xC3\xA6", true, false, true, -0x21},    // Alt+F
      {"\xC2\xB1", true, false, true, -0x78},    // Alt+1
      {"\xE7", true, false, false, -0x22},       // a terminal of single bytes
      {"\xC3\xA7", true, true, true, 0x87},      // typed into an input line: ç
      {"\xC3\xA7", false, false, true, 0x87},    // a terminal that sends Esc first
      {"\xC2\xBF", true, false, true, 0xA8},     // ¿: its low bits ('?') are no letter
      {"\xC2\xA0", true, false, true, 0xFF},     // no-break space stays itself
  };
  for (const auto& c : cases) {
    TermDecoder d(TermFlavour::Xterm, c.utf8);
    d.setEightBitMeta(c.meta);
    d.setTextEntry(c.textEntry);
    std::vector<PcInputEvent> out;
    d.feed(c.bytes, 1000, out);
    d.poll(1000 + kEscTimeoutMs, out);
    ASSERT_EQ(out.size(), 1u) << c.bytes;
    EXPECT_EQ(keyCode(out[0].word), c.key) << std::hex << static_cast<int>(static_cast<uint8_t>(c.bytes[0]))
                                           << " meta " << c.meta << " entry " << c.textEntry;
  }
}
