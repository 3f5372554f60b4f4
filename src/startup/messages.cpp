// Start-up texts.
#include "startup/messages.h"

#include "dos/dos.h"
#include "text/str.h"

namespace {

// The lines are printed in this order and startUsageText adds each line end. The first entry needs
// its leading space because the program name is put directly before it, as in "TAMBO [lookup]".
constexpr const char* kUsageLines[] = {
    " [lookup] [/M=filespec[.K!]] [/B] [/I[swap]] [/K=key1,key2] [/U] [/Q]",
    " lookup  keyword to lookup. Surround with \"s to locate a phrase.",
    "    /M=  Selects initial hypertext database full filename.",
    "    /B   Forces Black-and-White colors only.",
    "    /I   Installs this program in memory (as a TSR)",
    "         /IC=Conventional (no swap); /ID[d]=swap to Disk drive <d>",
    "         /IE=Expanded; /IX=eXtended",
    "    /K=  Sets hot keys for TSR mode.",
    "         <key1> pops up. <key2> looks up topic at cursor position.",
    "         Keys may be: NONE or Cx or Ax; Cx sets Ctrl+x and Ax sets Alt+x",
    "    /U   Uninstalls (removes from memory).",
    "    /Q   (Quiet) Don't display logo; minimize messages.",
    "Also: FILE.info[.gz] or NAME.info opens an Info manual, --man PAGE a man page",
    "      (both imported once into the cache); -h, --help this text; --version.",
};

// room counts characters without the terminating zero, hence the extra byte. The zero padding must
// be cut off afterwards: failureExit appends to the result and prints it through c_str(), which
// would stop at the first zero.
std::string format1(const char* tmpl, const std::string& arg, std::size_t room) {
  std::string out(room + 1, '\0');
  strFormat(out.data(), tmpl, arg.c_str(), nullptr, nullptr, room);
  out.resize(strLength(out.c_str()));
  return out;
}

}  // namespace

std::string startUsageText(const std::string& progName) {
  std::string text = startLogo;
  // The logo already ends its own line, so this makes the empty line below it.
  text += "\n";
  text += progName;
  for (const char* line : kUsageLines) {
    text += line;
    text += "\n";
  }
  return text;
}

// When startViewer skips a database it keeps only the text before the first line end, so the first
// line must make sense alone.
std::string startFailureText(int code, const std::string& name) {
  static const char kNoFiles[] =
      "No hypertext files found.\nUse export TAMBOPATH=/path/to/manuals to ensure files are found.";
  // Without a name, message 1 would quote nothing: File '' not found.
  if (code == 1 && name.empty()) code = 2;
  // The rooms leave space for a full Linux path in the message.
  switch (code) {
    case 1:
      return format1("File '%1' not found or not a hypertext file.", strShowable(name), 4200);
    case 2:
      return kNoFiles;
    case 3:
    case 5:
      return format1("File error in '%1'.", strShowable(name), 4200);
    case 4:
      return startMsgNoMemory;
    default: {
      char digits[8];
      // The cast caps the number at 65535, five digits plus the zero, which fits in digits; a code
      // of -1 would show as 65535.
      numToDec(digits, static_cast<std::uint16_t>(code));
      return format1("Viewer internal error #%1", digits, 100);
    }
  }
}

std::string startProgramName(const char* programPath) {
  // startProgName passes null when the program's path cannot be had.
  if (!programPath || !*programPath) return "TAMBO";
  char base[16] = {};
  pathBaseName(base, programPath, 8);
  // A path that is not empty can still yield an empty base name.
  if (!base[0]) return "TAMBO";
  return strShowable(base);
}
