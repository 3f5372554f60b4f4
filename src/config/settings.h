// The viewer's settings: one record with the colour table, the page window,
// the option flag word and the printer and start-up strings; its defaults;
// its load from the layers (built-in defaults, "Viewer Global" of TAMBO.INI,
// the open database's own values, the database's section of TAMBO.INI) and
// its save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Heap;
class Kernel;
struct IniFile;

#include "dos/path_room.h"

// ---- colour table ---------------------------------------------------------

inline constexpr int kColorCount = 25;

// Roles of the colour table's entries (each a PC text attribute).
enum CfgColorRole : std::uint8_t {
  clrText = 0,           // page text and the page window's fill
  clrLink = 1,           // hyperlinks
  clrCursor = 2,         // link cursor; also message boxes and dialogs
  clrHigh1 = 3,          // highlights 1 to 6
  clrHigh2 = 4,
  clrHigh3 = 5,
  clrHigh4 = 6,
  clrHigh5 = 7,
  clrHigh6 = 8,
  clrTitle = 9,          // page title in the window frame
  clrFrame = 10,         // window frame, including the scroll bar's corners
  clrScrollBar = 11,     // scroll bar arrows and track
  clrThumb = 12,         // scroll-bar thumb
  clrBtnText = 13,       // button bar text
  clrBtnHot = 14,        // button bar hot keys; prompt line on the button bar
  clrBtnSep = 15,        // button bar separators
  clrMenuText = 16,      // menu bar and pull-down menu text
  clrMenuHot = 17,       // menu hot letters; database name on the menu bar
  clrMenuSep = 18,       // separator before the database name on the menu bar
  clrMenuDisabled = 19,  // disabled menu items
  clrSelect = 20,        // chosen menu item, marked lines, found text
  clrShadow = 21,        // shadows of windows, menus and boxes
  // 22 to 24 are not used; stored and read like the others.
};

// The two built-in tables.
extern const std::uint8_t cfgColorDefaults[kColorCount];
extern const std::uint8_t cfgMonoDefaults[kColorCount];
// The high-contrast scheme: light on black, black on light grey; every
// entry in use reads at 4.5 : 1 or more on the PC's colours, their nearest
// 256-colour entries and the common 16-colour palette alike.
extern const std::uint8_t cfgContrastColors[kColorCount];

// The no-blink conversion, in place: every non-zero entry loses bit 7; an
// entry whose background then equals its foreground gets foreground 15 minus
// the background; finally, when the cursor entry has the text entry's high
// nibble, it becomes the text entry reversed.
void colorsNoBlink(std::uint8_t* colors);

// ---- option flag word -----------------------------------------------------

inline constexpr std::uint16_t cfgFlagCgaSnow = 0x0001;       // bit 0
inline constexpr std::uint16_t cfgFlagBlackWhite = 0x0002;    // bit 1
inline constexpr std::uint16_t cfgFlagZoomOff = 0x0004;       // bit 2
inline constexpr std::uint16_t cfgFlagPrintOff = 0x0008;      // bit 3
inline constexpr std::uint16_t cfgFlagPrnFilter = 0x0010;     // bit 4
inline constexpr std::uint16_t cfgFlagBeepOff = 0x0020;       // bit 5
inline constexpr std::uint16_t cfgFlagMouseIgnore = 0x0040;   // bit 6
inline constexpr std::uint16_t cfgFlagTrackOff = 0x0080;      // bit 7
inline constexpr std::uint16_t cfgFlagPtrCharsOff = 0x0100;   // bit 8
inline constexpr std::uint16_t cfgFlagNoShadow = 0x0200;      // bit 9
inline constexpr std::uint16_t cfgFlagThinScroll = 0x0400;    // bit 10
inline constexpr std::uint16_t cfgFlagThinCursor = 0x0800;    // bit 11
inline constexpr std::uint16_t cfgFlagCopyOff = 0x1000;       // bit 12
inline constexpr std::uint16_t cfgFlagBtnBarHidden = 0x2000;  // bit 13
inline constexpr std::uint16_t cfgFlagMenuBarHidden = 0x4000; // bit 14
inline constexpr std::uint16_t cfgFlagNoBlink = 0x8000;       // bit 15

// ---- the settings record --------------------------------------------------

struct CfgWindow {
  std::uint8_t top = 0;
  std::uint8_t left = 0;
  std::uint8_t height = 25;
  std::uint8_t width = 80;
};

inline constexpr int kPrnSetupRoom = 63;
// A full path (dos/path_room.h). Writing one much longer than the
// configuration file's growth room (kIniRoom) is refused by the save.
inline constexpr int kStartupFileRoom = static_cast<int>(kPathRoom) - 1;
// The printer: a device name ("PRN", "LPT1") or a file, by a full path too.
inline constexpr int kPrnNameRoom = kStartupFileRoom;

// Fields in the record's order. Defaults are those of the start-up record.
struct Settings {
  std::uint8_t* kernelMem = nullptr;  // working memory for the database
  std::uint16_t kernelMemSize = 0;    // kernel (not a setting)
  std::uint8_t colors[kColorCount] = {};
  CfgWindow window;
  std::uint16_t flags = cfgFlagNoShadow;
  std::uint8_t prnLines = 59;  // 0: no page breaks
  char prnName[kPrnNameRoom + 1] = "PRN";
  char prnSetup[kPrnSetupRoom + 1] = "";
  char manStartupFile[kStartupFileRoom + 1] = "";
};

// Puts a record back to the start-up record's initial values.
void cfgInitRecord(Settings& s);

// ---- settings held outside the record ------------------------------------

inline constexpr int kPasteFileRoom = static_cast<int>(kPathRoom) - 1;
inline constexpr int kExtensionsRoom = 31;
inline constexpr int kIniPathRoom = static_cast<int>(kPathRoom) - 1;

// What a command page does (manRunCommands: "ask", "always" or "never").
enum CfgRunCommands : std::uint8_t {
  cfgRunAsk = 0,     // a dialog lists the commands and asks first
  cfgRunAlways = 1,  // they run without asking
  cfgRunNever = 2,   // they never run
};

// The reader keys of the in-page loop: the viewer's own (a letter jumps to
// a link), those of an Info reader or those of a man page pager. A
// database asks for a set with its value Keys ("info" or "man"); the key
// manKeys of "Viewer Global" ("own", "info" or "man") sets one for every
// database.
enum CfgKeys : std::uint8_t {
  cfgKeysOwn = 0,
  cfgKeysInfo = 1,
  cfgKeysMan = 2,
  cfgKeysUnset = 0xFF,  // manKeys: not given, each database decides
};

struct CfgStrings {
  char manPasteFile[kPasteFileRoom + 1] = "PASTE.TXT";
  // manPasteClipboard: copied lines also go to the terminal's clipboard.
  bool pasteClipboard = true;
  std::uint8_t runCommands = cfgRunAsk;  // manRunCommands
  std::uint8_t userKeys = cfgKeysUnset;  // manKeys
  std::uint8_t keys = cfgKeysOwn;        // the set in use for the open file
  char manExtensions[kExtensionsRoom + 1] = "Tmb K! Hlp TXT";
  char iniPath[kIniPathRoom + 1] = "";  // full path of TAMBO.INI
};

struct Config;  // the strings, the print command and the save reporter (below)

// Puts manPasteFile and manExtensions back to their initial values and
// empties the path.
void cfgInitStrings(Config& c);

// Sets c.strings.iniPath: TAMBOINIT's value directly followed by
// "TAMBO.INI" when that variable is set; otherwise "TAMBO.INI" in the
// program's own directory when a file of that name is there; otherwise
// $XDG_CONFIG_HOME/tambo/TAMBO.INI (~/.config/tambo/TAMBO.INI when
// XDG_CONFIG_HOME is unset or empty). The directory is not created here.
void cfgFindIniPath(Config& c);

// ---- text forms -----------------------------------------------------------

// 25 comma-separated fields: two lower-case hex digits per non-zero entry,
// an empty field for 0. out needs kColorTextRoom + 1 bytes. Returns length.
inline constexpr int kColorTextRoom = 3 * kColorCount - 1;
int cfgColorsToText(char* out, const std::uint8_t* colors);
// Reads 25 hex fields; empty, non-hex and missing fields give 0.
void cfgColorsFromText(const char* text, std::uint8_t* colors);

// "top,left,height,width" in decimal. out needs kWindowTextRoom + 1 bytes.
inline constexpr int kWindowTextRoom = 15;
int cfgWindowToText(char* out, const CfgWindow& w);
// Missing or non-numeric fields give 0.
void cfgWindowFromText(const char* text, CfgWindow& w);

// ---- the layers -----------------------------------------------------------

// Looks a named value of the open database up: 0 and the value (at most
// room - 1 characters) when present, non-zero when absent or too long.
using CfgValueLookup = int (*)(void* ctx, const char* name, char* out, int room);

// The kernel's lookup: dbGetFileValue of the database open in the Kernel that
// ctx points to (null: no database values).
int cfgKernelLookup(void* ctx, const char* name, char* out, int room);

// What the settings need to know about the open database or text file.
struct CfgDatabase {
  const char* name = "";  // section name: the database's name, or the
                          // file-list title of a text file
  const char* path = "";  // full path (what manStartupFile records)
  std::uint8_t screenRows = 25;
  std::uint8_t screenCols = 80;
  CfgValueLookup lookup = cfgKernelLookup;  // null: no database values
  void* lookupCtx = nullptr;                // cfgKernelLookup: the Kernel
};

// Fills name and path from the database open in k (dbGetInfo), its values
// looked up there; the strings stay valid while it is open. The kernel's
// result code.
int cfgDatabaseFromKernel(Kernel& k, CfgDatabase& db, std::uint8_t screenRows,
                          std::uint8_t screenCols);

// Menu states that the global save consults.
struct CfgMenuState {
  bool startupWithThisFile = false;  // Options, Startup with this file
  bool forceBlackAndWhite = false;   // Colors, force Black and white
};

// The loads and the save below read TAMBO.INI (c.strings.iniPath) through
// a buffer of the working heap h.

// Reads section "Viewer Global" into s and c.strings; a file that cannot be
// written is read all the same. 0 (also when there is no file), or what
// iniOpenToRead gives when nothing could be read: 5 the file cannot be
// read, 6 it is too large (kIniMaxFileSize bytes or more).
int cfgLoadGlobal(Config& c, Heap& h, Settings& s);

// Database values (Colors, Window, the on/off values), then the database's
// own section of TAMBO.INI, then the monochrome table when bit 1 is set.
void cfgApplyDatabase(Config& c, Heap& h, Settings& s, const CfgDatabase& db);

// The key set for the open file: manKeys when given, else the database's
// value Keys (none without a database), else the viewer's own.
void cfgChooseKeys(Config& c, const CfgDatabase& db);

// Reads the section named after the database (vidNoWinShadow,
// vidThinScrollbar, vidBlackAndWhite, colors, window).
void cfgApplyDatabaseSection(Config& c, Heap& h, Settings& s, const CfgDatabase& db);

// Write the keys into the open configuration file ini. 0, or 4 when a key
// did not fit in the buffer's room (that key keeps its old line).
int cfgPutGlobal(Config& c, IniFile& ini, const Settings& s, const CfgDatabase& db,
                 const CfgMenuState& menu);
int cfgPutDatabase(IniFile& ini, const Settings& s, const CfgDatabase& db);

// ---- saving ---------------------------------------------------------------

enum class CfgSaveMsg {
  cannotOpen,  // "Unable to open configuration file."
  cannotSave,  // "Unable to save configuration."
  saved,       // "Configuration saved."
  tooLarge,    // "Configuration file too large (1 MB or more)."
};

// Shows a save result: the message box has an empty title, 4 rows, the
// given width and an [OK] button, the text centred on its line 1; it waits
// for a key. The dialogs code installs the real one; until then the default
// shows nothing. context is the one given with the reporter (the toolkit
// whose boxes show the message).
using CfgSaveReporter = void (*)(void* context, CfgSaveMsg msg, const char* text, int boxWidth);

// ---- the configuration state ---------------------------------------------

// One viewer's configuration: the strings held outside the record, the
// print command and the save reporter.
struct Config {
  CfgStrings strings;
  // What PRN and LPTn write into, for dosOpen and dosCreate (dos/dos.h): the
  // program's path and its argument list; empty: the system's own.
  std::vector<std::string> printCommand;
  CfgSaveReporter reporter = nullptr;  // null: the silent default
  void* reporterContext = nullptr;     // handed to the reporter
};

// Installs a reporter with its context (null puts the silent default back);
// returns the old reporter.
CfgSaveReporter cfgSetSaveReporter(Config& c, CfgSaveReporter reporter, void* context = nullptr);

// Shows a save result through c's reporter, as cfgSave does (the bookmarks
// report a failed save of theirs the same way).
void cfgReportSave(const Config& c, CfgSaveMsg msg);

// Writes TAMBO.INI (creating it, and its directory, when missing) and
// reports the result through c's reporter. Returns 0 when saved; 5 when the
// file could not be created or opened, a key did not fit or the write-back
// failed.
int cfgSave(Config& c, Heap& h, const Settings& s, const CfgDatabase& db, const CfgMenuState& menu,
            bool databasePart, bool globalPart);
