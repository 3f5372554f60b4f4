// The command line of an ordinary start: the shell's words turned into the
// argument list, and the options read from it into one record.
//
// Words: a word that names an existing file is the database or text file to
// open, exactly as /M= with that name. So is a word that begins with '/',
// does not read as options and reads as a path (it holds a second '/' or a
// '.', or names a directory): opening it then fails with the message that
// names the file. Other words that begin with '/' or '-' are options; several valueless options may stand in one word (/B/Q); the
// value of /M=, /K= and /L= runs to the end of its word. "-h" and "--help"
// stand for /?, "--version" asks for the version. Any other word is a look-up
// word. At most seven arguments are kept; later ones are ignored.
//
// Options and look-up words are upper-cased before they are read, except the
// name given with /M (file names are case-sensitive here).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dos/path_room.h"
#include "features/manimport.h"

inline constexpr int startMaxArgs = 7;
inline constexpr int startTopicRoom = 63;   // characters of the topic text
inline constexpr int startManNameRoom = static_cast<int>(kPathRoom) - 1;  // characters of a /M name
inline constexpr int startKeyNameRoom = 15;

// Default hot keys: Alt+H pops up, Alt+L looks up the word at the cursor.
inline constexpr std::uint16_t startDefaultPopupKey = 0x0823;
inline constexpr std::uint16_t startDefaultLookupKey = 0x0826;

// One argument after splitting. `verbatim` arguments (a /M built from a word
// that names a file) keep their case.
struct StartArg {
  std::string text;
  bool verbatim = false;
};

// What the options asked for.
struct StartOptions {
  std::string topicText;      // the last look-up word, upper-cased, at most 63 characters
  bool haveManName = false;   // /M given
  std::string manName;        // its value
  bool blackWhite = false;    // /B
  bool quiet = false;         // /Q
  bool install = false;       // /I
  bool copyPresent = false;   // set before reading: a resident copy answers
  bool uninstall = false;     // /U
  int swapKind = 0;           // 0 conventional, 'D', 'E' or 'X'
  char swapDrive = 0;         // /ID: the drive letter
  bool delimiters = false;    // /L given
  std::string delimLeft;      // the set that ends a word to the left
  std::string delimRight;     // the set that ends it to the right
  std::uint16_t popupKey = startDefaultPopupKey;
  std::uint16_t lookupKey = startDefaultLookupKey;
  std::string popupName = "<Alt>+<H>";
  std::string lookupName = "<Alt>+<L>";
};

// How reading the options ended.
enum StartOptResult : int {
  startOptOk = 0,
  startOptUsage = 1,      // /? (or -h, --help): the usage exit without a message
  startOptInvalid = 2,    // "Unknown or invalid command option."
  startOptVersion = 3,    // --version
  startOptNoSwap = 4,     // /ID on a drive that cannot be used
  startOptAlready = 5,    // /I with a resident copy present: "already installed"
};

// StartFileTest (features/manimport.h) says whether a word names an
// existing file (not a directory).

// Splits the words after the program name into arguments. Sets *version when
// a "--version" word was met (it is not an argument). isDir says whether a
// word names an existing directory (null: none does).
std::vector<StartArg> startSplitWords(const std::vector<std::string>& words,
                                      const StartFileTest& isFile, bool* version,
                                      const StartFileTest& isDir = nullptr);

// True when a word is "-h" or "--help" (and names no file): the help a
// program gives on standard output, where /? gives the usage on standard
// error.
// The first word that reads as options but holds one not understood (for
// the line that names it); empty when there is none.
std::string startUnknownWord(const std::vector<std::string>& words, const StartFileTest& isFile,
                             const StartFileTest& isDir = nullptr);

bool startAsksForHelp(const std::vector<std::string>& words, const StartFileTest& isFile);

// True when the arguments of one option word are all valid options.
bool startValidOptions(const std::vector<StartArg>& args);

// Reads the arguments in order into opts; stops at the first option that
// ends the program. `freeSpace` answers the free space of a drive for /ID
// (negative: no such drive).
int startReadOptions(const std::vector<StartArg>& args, StartOptions& opts,
                     const std::function<long(char drive)>& freeSpace);

// /K: "key1,key2" after an optional '='. 0 on success (both keys set), else
// startOptInvalid.
int startParseHotKeys(const char* text, StartOptions& opts);

// One key text (already upper-cased): its hot-key value and display name.
// false when the text is not a key.
bool startParseKey(const std::string& text, std::uint16_t* value, std::string* name);

// The display name of a hot-key value ("<Alt>+<H>", "(not used)").
std::string startKeyName(std::uint16_t value);

// /L: two quoted sets separated by a comma, after an optional '='.
int startParseDelimiters(const char* text, StartOptions& opts);
