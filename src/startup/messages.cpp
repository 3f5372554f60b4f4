// Start-up texts.
#include "startup/messages.h"

#include "dos/dos.h"
#include "text/str.h"

namespace {

// Builds the texts that start-up writes and returns each as a string; printing, the output stream
// and the exit code are left to the callers. The usage and help texts are joined line by line from
// constant tables behind the logo, while the failure texts are chosen by result code and mostly
// filled through format1. The program name comes from startProgramName and is then passed to the
// other builders. No state is kept between calls, so they can run in any order.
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

// The help of -h and --help, in this system's words: the same options, the
// resident copy as a program that stays in the background.
constexpr const char* kHelpLines[] = {
    "Usage: %1 [lookup] [/M=file] [/B] [/Q] [FILE]",
    "       %1 MANUAL.info[.gz] | --man PAGE | --apropos WORD | --index",
    "       %1 /I[C|D|E|X] [/K=key1,key2] [/L=\"left\",\"right\"] [/Q]",
    "       %1 --pop-up | --api FUNCTION [ARGUMENTS] | /U",
    "",
    " lookup  keyword to lookup. Surround with \"s to locate a phrase.",
    " FILE    a manual (.Tmb, .K!, .Hlp) or a text file to show.",
    "    /M=  Selects initial hypertext database full filename.",
    "    /B   Forces Black-and-White colors only.",
    "    /Q   (Quiet) Don't display logo; minimize messages.",
    "    /I   Stays in the background (a resident copy) that the hot keys pop up",
    "         over the program in the terminal. /I, /IC and /IE: each pop-up goes",
    "         on where the last was left; /ID and /IX: each starts from the state",
    "         at installation (/ID keeps it in a file of the private directory).",
    "    /K=  The hot keys of the resident copy (default Alt+H and Alt+L):",
    "         <key1> pops up. <key2> looks up topic at cursor position.",
    "         Keys may be: NONE, Cx (Ctrl+x), Ax (Alt+x), Fn or AFn.",
    "    /L=  The two sets of characters that end the word at the cursor.",
    "    /U   Ends the resident copy and puts the hot keys back.",
    "  --man PAGE        a man page (\"5 passwd\", \"passwd(5)\" or a file).",
    "  --apropos WORD    lists the Info index entries and man pages holding WORD.",
    "  --index           builds the library index of every manual ahead.",
    "  --pop-up          shows the resident copy's viewer on this terminal.",
    "  --api FUNCTION    asks the resident copy (check, lookup TEXT, topic CODE,",
    "                    open FILE [TOPIC], cursor, popup, result).",
    "  --shell-init SH   the bash or zsh line-editor bindings of the hot keys.",
    "  -h, --help        this text;  --version  the version.",
    "",
    "Manuals are found along TAMBOPATH (directories separated by ':' or ';'), in",
    "the current directory and beside the program. Info manuals and man pages are",
    "imported once into $XDG_CACHE_HOME/tambo/ (else ~/.cache/tambo/).",
    "Keys: arrows, Tab, Enter follow links; Esc back; F1 help; F4 find; F10 leave.",
};

// Fills %1 of tmpl with arg. The buffer is one byte larger than room, the limit given to
// strFormat, which leaves a place for the terminator.
std::string format1(const char* tmpl, const std::string& arg, std::size_t room) {
  std::string out(room + 1, '\0');
  strFormat(out.data(), tmpl, arg.c_str(), nullptr, nullptr, room);
  // Cuts the unused zero bytes. Otherwise whatever failureExit appends would stand behind a NUL
  // and be lost when the text is written as a C string.
  out.resize(strLength(out.c_str()));
  return out;
}

}  // namespace

std::string startUsageText(const std::string& progName) {
  std::string text = startLogo;
  text += "\n";
  // No line end follows the name: the first usage line begins with a space and continues this
  // line.
  text += progName;
  for (const char* line : kUsageLines) {
    text += line;
    text += "\n";
  }
  return text;
}

std::string startHelpText(const std::string& progName) {
  std::string text = startLogo;
  text += "\n";
  // Each line is copied because the replacement changes it; lines without %1 pass through
  // unchanged.
  for (std::string line : kHelpLines) {
    for (std::size_t at = line.find("%1"); at != std::string::npos; at = line.find("%1", at))
      line.replace(at, 2, progName);
    text += line;
    text += "\n";
  }
  return text;
}

std::string startUnknownOptionText(const std::string& progName, const std::string& word) {
  // Only word needs strShowable here, as startProgramName has already applied it to the name.
  return progName + ": unrecognized option '" + strShowable(word) + "'\n";
}

std::string startTerminalTypeText(const std::string& progName, const std::string& term) {
  // Both texts end with a line end, so the caller writes them as they are, unlike most of
  // startFailureText's.
  if (term.empty())
    return progName + ": TERM is not set: the viewer needs a terminal that can place its cursor;\n"
           "set TERM to the terminal's type (for instance xterm-256color).\n";
  return progName + ": the terminal type '" + strShowable(term) +
         "' cannot place the cursor, which the viewer needs;\n"
         "set TERM to the terminal's type (for instance xterm-256color).\n";
}

std::string startFailureText(int code, const std::string& name) {
  static const char kNoFiles[] =
      "No hypertext files found.\nUse export TAMBOPATH=/path/to/manuals to ensure files are found.";
  // An empty /M name arrives here as code 1; the change avoids a message about File ''.
  if (code == 1 && name.empty()) code = 2;
  // The rooms leave space for a full Linux path in the message.
  switch (code) {
    case 1:
      // A path of 4095 bytes plus the 42 fixed characters makes 4137, which fits in 4200.
      return format1("File '%1' not found or not a hypertext file.", strShowable(name), 4200);
    case 2:
      return kNoFiles;
    case 3:
    case 5:
      return format1("File error in '%1'.", strShowable(name), 4200);
    case 4:
      // This text brings its own line end; failureExit checks for one before it adds a detail.
      return startMsgNoMemory;
    default: {
      // The cast limits the number to 65535, five digits and a terminator, so 8 bytes are enough.
      // A code of -1 is shown as #65535.
      char digits[8];
      numToDec(digits, static_cast<std::uint16_t>(code));
      return format1("Viewer internal error #%1", digits, 100);
    }
  }
}

std::string startProgramName(const char* programPath) {
  // startProgName passes null when the program's path cannot be found.
  if (!programPath || !*programPath) return "TAMBO";
  char base[16] = {};
  pathBaseName(base, programPath, 8);
  // The base name can be empty even for a non-empty path, for instance when nothing stands before
  // its first '.'.
  if (!base[0]) return "TAMBO";
  return strShowable(base);
}
