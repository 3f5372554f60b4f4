// What the terminal description (terminfo) says about the terminal on a
// given descriptor: its colour count, the strings that enter and leave the
// alternate screen, and the sequences its keys send. Kept apart because the
// terminfo header defines many plain-word macros.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TermCaps {
  bool known = false;   // a description was found for TERM
  int colors = -1;      // -1 when not said
  std::string enterCa;  // smcup; empty: none given
  std::string exitCa;   // rmcup
  std::string bellString;  // bel
  bool scrollRegion = false;  // csr: a scroll region can be set
  bool backColorErase = false;  // bce: an erase fills with the background colour
  bool rgb = false;  // RGB or Tc: the terminal takes 24-bit colour
  // Key sequences and the BIOS key words they give.
  std::vector<std::pair<std::string, uint16_t>> keys;
};

// Reads the description of TERM for the terminal on fd.
TermCaps termCapsLoad(int fd);
