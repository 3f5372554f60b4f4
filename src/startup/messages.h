// The texts of start-up: the logo, the usage text and the start-up failure
// messages. Every text uses the host's line end ("\n").
#pragma once

#include <string>

inline constexpr const char startLogo[] = "\nHypertext Viewer Version 2.01\n";
inline constexpr const char startMsgInvalidOption[] = "Unknown or invalid command option.\n";
inline constexpr const char startMsgNoSwap[] = "Unable to go RAM-resident using requested option.\n";
inline constexpr const char startMsgNoMemory[] = "Not enough memory.\n";
inline constexpr const char startMsgNotResident[] =
    "Can't uninstall: Currently not resident in memory.\n";
inline constexpr const char startMsgCannotInstall[] =
    "Unable to install.  Hypertext viewer not active.\n";
inline constexpr const char startMsgNotTerminal[] = "%1: standard input and output must be a terminal.";

// The whole output of the usage exit after its optional message: the logo,
// an empty line, the program name and the usage lines.
std::string startUsageText(const std::string& progName);

// The help of -h and --help: the logo, an empty line and the options in this
// system's words (the usage text of /? stays as it is).
std::string startHelpText(const std::string& progName);

// The line that names an option not understood, after the invalid-option
// message: "tambo: unrecognized option '--hlep'" (made showable).
std::string startUnknownOptionText(const std::string& progName, const std::string& word);

// Why the viewer does not start on a terminal of this type (TERM unset or a
// type that cannot place the cursor), two lines.
std::string startTerminalTypeText(const std::string& progName, const std::string& term);

// The message of a start-up failure by viewer result code (a file name in it
// shown with its control characters made visible, strShowable): 1 names the
// initial database (or, when the name is empty, is the text of code 2), 2 no
// databases at all, 3 and 5 a file error, 4 not enough memory, any other n
// "Viewer internal error #n". Without the final line end of the fatal exit.
std::string startFailureText(int code, const std::string& name);

// The program name: the base name of the program file (up to its first '.',
// at most 8 characters; control characters made visible), or "TAMBO" when it
// is not known.
std::string startProgramName(const char* programPath);
