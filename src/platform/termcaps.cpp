/*
 * Loads the terminfo description for one descriptor, copies what it says into a TermCaps and frees
 * it again, all within one call.
 */
#include "platform/termcaps.h"

#include "platform/terminput.h"
// Last: the terminfo header's macros (bell, buttons, lines, ...) must not
// reach the declarations above.
#include <curses.h>
#include <term.h>

namespace {

std::string stringCap(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  // tigetstr gives null for an absent capability and -1 for a name that is no string capability;
  // both become an empty string.
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

}  // namespace

TermCaps termCapsLoad(int fd) {
  TermCaps caps;
  int err = 0;
  // Passing &err makes setupterm return on failure; with a null pointer it would print a message
  // and exit the program.
  if (setupterm(nullptr, fd, &err) != OK) return caps;
  caps.known = true;
  int colors = tigetnum(const_cast<char*>("colors"));
  caps.colors = colors >= 0 ? colors : -1;
  caps.enterCa = stringCap("smcup");
  caps.exitCa = stringCap("rmcup");
  caps.bellString = stringCap("bel");
  caps.scrollRegion = !stringCap("csr").empty();
  // tigetflag gives -1 for a name that is no boolean, so only values above 0 mean yes.
  caps.backColorErase = tigetflag(const_cast<char*>("bce")) > 0;
  caps.rgb = tigetflag(const_cast<char*>("RGB")) > 0 || tigetflag(const_cast<char*>("Tc")) > 0;
  struct KeyCap {
    const char* name;
    TermKey key;
    int mods;
  };
  static constexpr KeyCap kKeys[] = {
      {"kcuu1", TermKey::Up, 0},    {"kcud1", TermKey::Down, 0}, {"kcub1", TermKey::Left, 0},
      {"kcuf1", TermKey::Right, 0}, {"khome", TermKey::Home, 0}, {"kend", TermKey::End, 0},
      {"kpp", TermKey::PgUp, 0},    {"knp", TermKey::PgDn, 0},   {"kich1", TermKey::Ins, 0},
      {"kdch1", TermKey::Del, 0},   {"kcbt", TermKey::BackTab, 0}, {"kf1", TermKey::F1, 0},
      {"kf2", TermKey::F2, 0},      {"kf3", TermKey::F3, 0},     {"kf4", TermKey::F4, 0},
      {"kf5", TermKey::F5, 0},      {"kf6", TermKey::F6, 0},     {"kf7", TermKey::F7, 0},
      {"kf8", TermKey::F8, 0},      {"kf9", TermKey::F9, 0},     {"kf10", TermKey::F10, 0},
      {"kf11", TermKey::F11, 0},    {"kf12", TermKey::F12, 0},
  };
  for (const KeyCap& k : kKeys) {
    std::string seq = stringCap(k.name);
    // A one-byte kdch1 of 7Fh, handed to TermDecoder::addSequence, would match before plain text
    // and turn Backspace into Del.
    if (seq.size() >= 2 && seq[0] == '\x1b') caps.keys.emplace_back(seq, termKeyWord(k.key, k.mods));
  }
  // The description is no longer needed; only the strings above are kept.
  del_curterm(cur_term);
  return caps;
}
