// Install and removal reports.
#include "resident/res_report.h"

#include "text/cp437.h"
#include "text/str.h"

namespace {

// Builds the messages for a resident copy that is installed, found already there or removed. The
// text functions fill templates through format, which gives strFormat a fixed room, with one more
// byte in the buffer for the terminator, and then cuts the string there. The install report also
// draws a box, composed in code page 437 bytes that boxLine converts line by line.
std::string format(const char* tmpl, const std::string& a, const std::string& b = std::string(),
                   const std::string& c = std::string(), std::size_t room = 100) {
  std::string out(room + 1, '\0');
  strFormat(out.data(), tmpl, a.c_str(), b.c_str(), c.c_str(), room);
  out.resize(strLength(out.c_str()));
  return out;
}

// One line of the box: left corner or side, the inside, right corner or side
// (code page 437 bytes), shown as UTF-8 or ASCII.
std::string boxLine(std::uint8_t left, const std::string& inside, std::uint8_t right, bool utf8) {
  std::string cp437;
  cp437 += static_cast<char>(left);
  cp437 += inside;
  cp437 += static_cast<char>(right);
  std::string out;
  for (char ch : cp437) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (utf8)
      utf8Append(out, cp437Unicode[b]);
    else
      out += cp437Ascii(b);
  }
  return out + "\n";
}

}  // namespace

// swapKind holds a letter's character code; 0, for no swapping, falls to the default.
const char* resSwapName(int swapKind) {
  switch (swapKind) {
    case 'E': return "EMS";
    case 'X': return "XMS";
    case 'D': return "disk";
    default: return "other";
  }
}

std::string resInstallReport(const ResFigures& f, const std::string& manual,
                             const std::string& popupName, const std::string& lookupName,
                             const std::string& progName, bool utf8) {
  const std::string rule(45, static_cast<char>(0xC4));
  std::string text = boxLine(0xDA, rule, 0xBF, utf8);
  text += boxLine(0xB3, " RAM-resident hypertext viewer is now active.", 0xB3, utf8);
  text += boxLine(0xC0, rule, 0xD9, utf8);
  // What each kind keeps besides the copy's own memory, and where: there
  // is no expanded or extended memory here, only processes and a file.
  const std::string kept = std::to_string(f.keptK);
  switch (f.swapKind) {
    case 'D':
      text += format("Using %1K memory, %2K %3 swapping storage.\n", kept, std::to_string(f.foregroundK),
                     resSwapName(f.swapKind));
      text += format("Swap file: %1\n", strShowable(f.swapFile), "", "", 4200);
      break;
    case 'E':
      text += format("Using %1K memory; each terminal session's viewer goes on in a process of its own.\n",
                     kept);
      break;
    case 'X':
      text += format("Using %1K memory; each pop-up starts a process afresh from the state at installation.\n",
                     kept);
      break;
    default:
      text += format("Using %1K memory, %2K %3 swapping storage.\n", kept, "0", resSwapName(f.swapKind));
      break;
  }
  // The manual's name may be a long path: the room is a path's.
  text += format("Initial hypertext manual: %1\n\n", strShowable(manual), "", "", 4200);
  text += format(resMsgUseKeys, popupName, lookupName);
  text += format("Use %1 /U to remove from memory.\n", progName);
  return text;
}

std::string resAlreadyText(const std::string& progName, const std::string& popupName,
                           const std::string& lookupName) {
  // resMsgAlready has no line end, so the keys follow on the same line; the "\n" added last makes
  // the empty line.
  return format(resMsgAlready, progName) + format(resMsgUseKeys, popupName, lookupName) + "\n";
}

std::string resRemovedText(const std::string& progName) { return format(resMsgRemoved, progName); }
