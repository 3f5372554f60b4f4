// The texts of installing and removing a resident copy, written to standard
// error. Each line ends with the host's line end ("\n").
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char resMsgCannotInstall[] =
    "Unable to install.  Hypertext viewer not active.\n\n";
inline constexpr const char resMsgNotResident[] =
    "Can't uninstall: Currently not resident in memory.\n";
inline constexpr const char resMsgRemoved[] = "%1 removed from memory.\n";
inline constexpr const char resMsgChanged[] = "Can't uninstall: Memory allocation has changed.\n";
inline constexpr const char resMsgAlready[] = "%1 already installed.  ";
inline constexpr const char resMsgUseKeys[] = "Use %1 or %2 to pop up.\n";

// The figures of the install report, in kilobytes.
struct ResFigures {
  long keptK = 0;        // what the resident copy keeps
  long foregroundK = 0;  // 'D': the size of the swap file (else not shown)
  int swapKind = 0;      // 0, 'D', 'E' or 'X'
  std::string swapFile;  // 'D': where the state at installation is kept
};

// The report after installation: the box, "Using %1K memory, %2K %3
// swapping storage.", the initial manual and an empty line, the keys, how to
// remove. The box is drawn with the terminal's line characters (UTF-8) when
// utf8 is set, else with ASCII ones.
std::string resInstallReport(const ResFigures& f, const std::string& manual,
                             const std::string& popupName, const std::string& lookupName,
                             const std::string& progName, bool utf8);

// The answer to /I while a copy is there: "%1 already installed.  " and the
// keys, then an empty line.
std::string resAlreadyText(const std::string& progName, const std::string& popupName,
                           const std::string& lookupName);

// "%1 removed from memory."
std::string resRemovedText(const std::string& progName);

// The swapping storage's name in the report: "EMS", "XMS", "disk" or
// "other" (no swapping).
const char* resSwapName(int swapKind);
