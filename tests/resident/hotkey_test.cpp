// Hot-key values -> the multiplexer's key names and the terminal's key
// sequences (with their bash and zsh spellings).
#include "resident/hotkey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// The high byte of a value holds the modifiers (0x08 Alt, 0x04 Ctrl, 0x0C both) and the low byte
// the scan code, so 0x0823 is Alt with scan 0x23, H. A key that takes Shift gives two forms, the
// plain one first. In the function key sequences the modifier digit is 1 plus 1 for Shift, 2 for
// Alt and 4 for Ctrl: Alt+F4 gives 3 and, with Shift, 4.
TEST(Hotkey, ValuesGiveTmuxNamesAndTerminalSequences) {
  struct Case {
    const char* what;
    std::uint16_t value;
    Names tmux;
    Names bash;
    Names zsh;
  } cases[] = {
      {"Alt+H, both cases", 0x0823, {"M-h", "M-H"}, {"\\eh", "\\eH"}, {"^[h", "^[H"}},
      {"Alt+L, both cases", 0x0826, {"M-l", "M-L"}, {"\\el", "\\eL"}, {"^[l", "^[L"}},
      {"Ctrl+L, one form", 0x0426, {"C-l"}, {"\\C-l"}, {"^L"}},
      {"Ctrl+Alt+Z", 0x0C2C, {"C-M-z"}, {"\\e\\C-z"}, {"^[^Z"}},
      {"F1 with and without Shift", 0x003B, {"F1", "S-F1"}, {"\\eOP", "\\e[1;2P"},
       {"^[OP", "^[[1;2P"}},
      {"Alt+F4", 0x083E, {"M-F4", "M-S-F4"}, {"\\e[1;3S", "\\e[1;4S"}, {"^[[1;3S", "^[[1;4S"}},
      {"Alt+F10", 0x0844, {"M-F10", "M-S-F10"}, {"\\e[21;3~", "\\e[21;4~"},
       {"^[[21;3~", "^[[21;4~"}},
      {"Ctrl+F5", 0x043F, {"C-F5", "C-S-F5"}, {"\\e[15;5~", "\\e[15;6~"}, {"^[[15;5~", "^[[15;6~"}},
      {"Alt+F12", 0x0886, {"M-F12", "M-S-F12"}, {"\\e[24;3~", "\\e[24;4~"},
       {"^[[24;3~", "^[[24;4~"}},
      {"F11 plain", 0x0085, {"F11", "S-F11"}, {"\\e[23~", "\\e[23;2~"}, {"^[[23~", "^[[23;2~"}},
      {"a plain letter, both cases", 0x0021, {"f", "F"}, {"f", "F"}, {"f", "F"}},
      {"0 binds nothing", 0x0000, {}, {}, {}},
      {"a scan code outside the table", 0x0801, {}, {}, {}},
      {"Shift bit in the high byte", 0x0923, {}, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hotkeyTmuxNames(c.value), c.tmux) << c.what;
    Names bash, zsh;
    // Both shells' spellings come from the same raw sequences. Whole lists are compared, so a
    // missing, extra or reordered form fails too.
    for (const std::string& seq : hotkeyTermSequences(c.value)) {
      bash.push_back(hotkeyBashSeq(seq));
      zsh.push_back(hotkeyZshSeq(seq));
    }
    EXPECT_EQ(bash, c.bash) << c.what;
    EXPECT_EQ(zsh, c.zsh) << c.what;
  }
}

TEST(Hotkey, EveryTableEntryDecodesToItsKey) {
  for (int i = 0; i < hotkeyTableSize; ++i) {
    HotkeyParts k;
    // Alt is added to each scan code because the decoder takes modifiers and key together. The
    // assertion stops the test on a refusal, since k would then hold nothing to check.
    ASSERT_TRUE(hotkeyDecode(static_cast<std::uint16_t>(0x0800 | hotkeyScans[i]), &k)) << i;
    EXPECT_TRUE(k.alt);
    EXPECT_FALSE(k.ctrl);
    // The order of the table matters: entries 0 to 11 are F1 to F12 and the letters follow from A,
    // so entry 19 must decode to 'A' + 7, H.
    if (i < 12) {
      EXPECT_EQ(k.function, i + 1);
    } else {
      EXPECT_EQ(k.letter, 'A' + i - 12);
    }
  }
}

}  // namespace
