// Loading the settings from their layers and saving them to TAMBO.INI.
#include "config/settings.h"

#include <cstring>

#include "config/ini.h"
#include "dos/dos.h"
#include "kernel/db.h"
#include "kernel/kernel.h"
#include "text/str.h"

namespace {

// The section shared by all databases; a database's own values stand in a section named after it
// (db.name).
constexpr const char kGlobal[] = "Viewer Global";
constexpr const char kIniName[] = "TAMBO.INI";
// Room of the colour and window texts read from the file or a database.
constexpr int kValueRoom = 256;

// The operands are widened to int, so the result is narrowed back to 16 bits. Clearing 0x0004 in
// 0x0005 leaves 0x0001.
void setFlag(Settings& s, std::uint16_t bit, bool on) {
  s.flags = on ? static_cast<std::uint16_t>(s.flags | bit)
               : static_cast<std::uint16_t>(s.flags & ~bit);
}

bool hasFlag(const Settings& s, std::uint16_t bit) { return (s.flags & bit) != 0; }

// An on/off key of TAMBO.INI: only bit 0 of the number counts.
bool readOnOff(IniFile& ini, const char* section, const char* key, bool def) {
  // With "3" the result is on and with "2" it is off; text that does not begin with a digit reads
  // as 0, so off. An empty value counts as missing and gives def.
  return (iniGetInt(ini, section, key, def ? 1 : 0) & 1) != 0;
}

// A string key whose default is the field's current text: a missing key
// leaves the field alone.
void readString(IniFile& ini, const char* section, const char* key, char* field, int room) {
  // The null default is what makes iniGetString leave the field untouched. A key that is present
  // but empty does clear it. The terminator comes on top of room, so the field must hold room + 1
  // bytes.
  iniGetString(ini, section, key, nullptr, field, room);
}

// manRunCommands: "ask", "always" or "never" (letter case ignored); any
// other text keeps the current choice.
std::uint8_t readRunCommands(IniFile& ini, std::uint8_t current) {
  char text[16];
  // The empty default matches none of the three words, so a missing key also ends at the current
  // choice.
  iniGetString(ini, kGlobal, "manRunCommands", "", text, sizeof text - 1);
  if (strCompareNoCase(text, "ask") == 0) return cfgRunAsk;
  if (strCompareNoCase(text, "always") == 0) return cfgRunAlways;
  if (strCompareNoCase(text, "never") == 0) return cfgRunNever;
  return current;
}

// A key set's name ("own", "info" or "man", letter case ignored); the
// fallback for any other text.
std::uint8_t keysNamed(const char* text, std::uint8_t fallback) {
  if (strCompareNoCase(text, "own") == 0) return cfgKeysOwn;
  if (strCompareNoCase(text, "info") == 0) return cfgKeysInfo;
  if (strCompareNoCase(text, "man") == 0) return cfgKeysMan;
  return fallback;
}

std::uint8_t readKeys(IniFile& ini, std::uint8_t current) {
  char text[16];
  // A missing key gives empty text, which names no key set, so keysNamed hands back current.
  iniGetString(ini, kGlobal, "manKeys", "", text, sizeof text - 1);
  return keysNamed(text, current);
}

void readColors(IniFile& ini, const char* section, Settings& s) {
  // The present colours are turned into text and passed as the default, so a missing key sends
  // them through the same parsing as a value from the file.
  char current[kColorTextRoom + 1];
  cfgColorsToText(current, s.colors);
  char text[kValueRoom];
  iniGetString(ini, section, "colors", current, text, kValueRoom - 1);
  cfgColorsFromText(text, s.colors);
}

void readWindow(IniFile& ini, const char* section, Settings& s) {
  // As in readColors, the present window serves as the default text for a missing key.
  char current[kWindowTextRoom + 1];
  cfgWindowToText(current, s.window);
  char text[kValueRoom];
  iniGetString(ini, section, "window", current, text, kValueRoom - 1);
  cfgWindowFromText(text, s.window);
}

// The colours of a section (the monochrome table while bit 1 is set: its
// colours are not read then) and its window.
void readColorsAndWindow(IniFile& ini, const char* section, Settings& s) {
  // The flag must be settled before this is reached: both callers read vidBlackAndWhite first, so
  // that the same section can switch its own colours off.
  if (hasFlag(s, cfgFlagBlackWhite)) {
    std::memcpy(s.colors, cfgMonoDefaults, kColorCount);
  } else {
    readColors(ini, section, s);
  }
  readWindow(ini, section, s);
}

// A database's on/off value: present and beginning with '1'.
bool databaseOn(const CfgDatabase& db, const char* name) {
  if (db.lookup == nullptr) return false;
  char value[kValueRoom];
  // A lookup result of 0 means found; value is looked at only then, since it is not initialised
  // before the call.
  return db.lookup(db.lookupCtx, name, value, kValueRoom) == 0 && value[0] == '1';
}

// 1 when the database has the value (on when it begins with '1').
bool databaseHas(const CfgDatabase& db, const char* name, bool* on) {
  if (db.lookup == nullptr) return false;
  char value[kValueRoom];
  // On a missing value *on stays as it was, so callers must test the result before using it.
  if (db.lookup(db.lookupCtx, name, value, kValueRoom) != 0) return false;
  *on = value[0] == '1';
  return true;
}

// Keeps the first failure of a series: keep(0, 4) is 4 and keep(5, 4) is 5. The second argument is
// evaluated before the call, so later puts still run after one has failed.
int keep(int first, int r) { return first != 0 ? first : r; }

int putOnOff(IniFile& ini, const char* section, const char* key, bool on) {
  return iniPutInt(ini, section, key, on ? 1 : 0);
}

int putWindow(IniFile& ini, const char* section, const Settings& s, const CfgDatabase& db) {
  const CfgWindow& w = s.window;
  // On a screen of 25 rows and 80 columns this is the window 0, 0, 25, 80. The key is removed, not
  // just left unwritten, because a smaller window saved earlier would otherwise be read back at
  // the next load.
  if (w.top == 0 && w.left == 0 && w.height == db.screenRows && w.width == db.screenCols) {
    iniDeleteKey(ini, section, "window");  // full screen is the default
    return 0;
  }
  char text[kWindowTextRoom + 1];
  cfgWindowToText(text, w);
  return iniPutString(ini, section, "window", text);
}

// Stands in for a null reporter, so that report can call through the pointer without a test at
// each message.
void reportSilently(void*, CfgSaveMsg, const char*, int) {}

void report(const Config& c, CfgSaveMsg msg) {
  const CfgSaveReporter reporter = c.reporter != nullptr ? c.reporter : reportSilently;
  switch (msg) {
    case CfgSaveMsg::cannotOpen:
      reporter(c.reporterContext, msg, "Unable to open configuration file.", 40);
      break;
    case CfgSaveMsg::cannotSave:
      reporter(c.reporterContext, msg, "Unable to save configuration.", 35);
      break;
    case CfgSaveMsg::saved:
      reporter(c.reporterContext, msg, "Configuration saved.", 35);
      break;
    case CfgSaveMsg::tooLarge:
      reporter(c.reporterContext, msg, "Configuration file too large (1 MB or more).", 51);
      break;
  }
}

// dir + name into out when it fits; true on success.
bool joinPath(char* out, std::size_t room, const char* dir, const char* name) {
  // The 1 is for the terminator: "/a/" and "TAMBO.INI" need 3 + 9 + 1 = 13 bytes. No separator is
  // added, so dir must end in a slash or name begin with one. When it does not fit, out is left
  // untouched.
  if (strLength(dir) + strLength(name) + 1 > room) return false;
  strCopy(out, dir);
  strAppend(out, name);
  return true;
}

}  // namespace

void cfgInitRecord(Settings& s) { s = Settings{}; }

// This also wipes iniPath, so cfgFindIniPath has to run afterwards. The reporter and its context
// lie outside strings and stay.
void cfgInitStrings(Config& c) { c.strings = CfgStrings{}; }

// Tries the places in order and stops at the first that gives a path: TAMBOINIT, an existing file
// beside the program, the XDG directory, the home directory, the program's directory, and last the
// bare file name. Only the file beside the program has to exist already; the other paths may name
// a file that a later save creates.
void cfgFindIniPath(Config& c) {
  char* out = c.strings.iniPath;
  const std::size_t room = sizeof c.strings.iniPath;
  char value[kDosPathMax];

  // The value is used as a directory prefix and needs its own trailing slash: "/etc/" gives
  // "/etc/TAMBO.INI".
  if (envGet("TAMBOINIT", value, sizeof value) && joinPath(out, room, value, kIniName)) return;

  // Both start empty, so when the program's path is unknown ownDir stays "" and the test below
  // passes over the portable file.
  char own[kDosPathMax] = "";
  char ownDir[kDosPathMax] = "";
  if (progPath(own, sizeof own)) pathDir(ownDir, own);
  char portable[kDosPathMax];
  bool portableFits = joinPath(portable, sizeof portable, ownDir, kIniName);
  if (portableFits && ownDir[0] != '\0' && dosFileExists(portable)) {
    strCopyMax(out, portable, room - 1);
    return;
  }

  // Per the XDG rules a relative XDG_CONFIG_HOME is ignored.
  char dir[kDosPathMax];
  bool haveDir = false;
  // A relative value fails this test and control goes on to HOME, which overwrites value.
  if (envGet("XDG_CONFIG_HOME", value, sizeof value) && value[0] == '/') {
    haveDir = joinPath(dir, sizeof dir, value, "/tambo/");
  } else if (envGet("HOME", value, sizeof value) && value[0] != '\0') {
    haveDir = joinPath(dir, sizeof dir, value, "/.config/tambo/");
  }
  if (haveDir && joinPath(out, room, dir, kIniName)) return;

  // No home to speak of: beside the program, as on a portable setup.
  if (!portableFits || !joinPath(out, room, ownDir, kIniName)) strCopy(out, kIniName);
}

int cfgKernelLookup(void* ctx, const char* name, char* out, int room) {
  if (ctx == nullptr) return dbNotFound;  // no kernel given: no database values
  // Must come before the cast below, which would turn a negative room into a huge size.
  if (room <= 0) return dbNoRoom;
  return dbGetFileValue(*static_cast<Kernel*>(ctx), out, name, static_cast<std::size_t>(room));
}

// Fills db from the kernel's open database. On an error db is left as it was. The lookup context
// is the address of k, so k must outlive the use of db.
int cfgDatabaseFromKernel(Kernel& k, CfgDatabase& db, std::uint8_t screenRows,
                          std::uint8_t screenCols) {
  DbInfo info{};
  int r = dbGetInfo(k, &info);
  if (r != dbOk) return r;
  // The name later serves as a section name in string calls, so a null is replaced by empty text.
  db.name = info.name != nullptr ? info.name : "";
  db.path = info.path != nullptr ? info.path : "";
  db.screenRows = screenRows;
  db.screenCols = screenCols;
  db.lookup = cfgKernelLookup;
  db.lookupCtx = &k;
  return dbOk;
}

// Reads the shared section over the values already in s and c. A missing file counts as success
// and changes nothing; an open failure returns the code of iniOpenToRead, also before any setting
// is touched.
int cfgLoadGlobal(Config& c, Heap& /*heap*/, Settings& s) {
  const char* path = c.strings.iniPath;
  IniFile ini;
  if (!dosFileExists(path)) return 0;
  // Read even when it cannot be written: only a save fails then.
  if (const int r = iniOpenToRead(ini, path); r != 0) return r;

  // The flags with a fixed default here are reset when their key is missing, whatever s held
  // before.
  setFlag(s, cfgFlagCgaSnow, readOnOff(ini, kGlobal, "vidCtlCgaSnow", false));
  setFlag(s, cfgFlagZoomOff, readOnOff(ini, kGlobal, "vidZoomDisable", false));
  // Here the present flag is the default, so a choice made before loading survives a missing key.
  // It must be read before readColorsAndWindow, which depends on it.
  setFlag(s, cfgFlagBlackWhite,
          readOnOff(ini, kGlobal, "vidBlackAndWhite", hasFlag(s, cfgFlagBlackWhite)));
  setFlag(s, cfgFlagNoBlink, readOnOff(ini, kGlobal, "vidNoBlinkClrs", false));
  setFlag(s, cfgFlagBeepOff, readOnOff(ini, kGlobal, "sndBeepDisable", false));
  setFlag(s, cfgFlagPrnFilter, readOnOff(ini, kGlobal, "prnFilterBoxChars", false));
  setFlag(s, cfgFlagMouseIgnore, readOnOff(ini, kGlobal, "mouIgnore", false));
  // The key says "on" where the flag says "off", hence the negation: mouAutoTrackLinks=0 sets the
  // bit, while 1 or a missing key clears it.
  setFlag(s, cfgFlagTrackOff, !readOnOff(ini, kGlobal, "mouAutoTrackLinks", true));
  setFlag(s, cfgFlagPtrCharsOff, !readOnOff(ini, kGlobal, "mouUsePtrChrs", true));
  // Only the low byte is kept: 300 becomes 44.
  s.prnLines = static_cast<std::uint8_t>(iniGetInt(ini, kGlobal, "prnLines", 60) & 0xff);
  readString(ini, kGlobal, "prnName", s.prnName, kPrnNameRoom);
  readString(ini, kGlobal, "prnSetup", s.prnSetup, kPrnSetupRoom);
  readString(ini, kGlobal, "manPasteFile", c.strings.manPasteFile, kPasteFileRoom);
  readString(ini, kGlobal, "manStartupFile", s.manStartupFile, kStartupFileRoom);
  c.strings.pasteClipboard = readOnOff(ini, kGlobal, "manPasteClipboard", c.strings.pasteClipboard);
  c.strings.runCommands = readRunCommands(ini, c.strings.runCommands);
  c.strings.userKeys = readKeys(ini, c.strings.userKeys);
  readString(ini, kGlobal, "manExtensions", c.strings.manExtensions, kExtensionsRoom);
  readColorsAndWindow(ini, kGlobal, s);
  iniClose(ini);
  return 0;
}

// Lays the database's own values over the loaded settings, then the user's section for that
// database over those. The order decides who wins, so the file's section must come after the
// database's values.
void cfgApplyDatabase(Config& c, Heap& h, Settings& s, const CfgDatabase& db) {
  char value[kValueRoom];
  // All lookups made through this share one value buffer, so each result must be used before the
  // next call.
  auto lookup = [&](const char* name) {
    return db.lookup != nullptr && db.lookup(db.lookupCtx, name, value, kValueRoom) == 0;
  };

  if (lookup("Colors")) {
    cfgColorsFromText(value, s.colors);
  } else {
    // Without a value in the database the default table replaces the colours that cfgLoadGlobal
    // read, so they do not carry over to this database.
    std::memcpy(s.colors, cfgColorDefaults, kColorCount);
  }
  if (lookup("Window")) {
    cfgWindowFromText(value, s.window);
  } else {
    s.window = CfgWindow{0, 0, db.screenRows, db.screenCols};
  }
  const CfgWindow& w = s.window;
  // On 25 rows by 80 columns, a window with left 5, width 70, top 2 and height 20 gives 75 < 78
  // and 22 < 24, so the flag is cleared. A full-screen window fails the test and leaves the flag
  // as it was.
  if (w.left + w.width < db.screenCols - 2 && w.top + w.height < db.screenRows - 1) {
    setFlag(s, cfgFlagNoShadow, false);  // a shadow fits
  }

  // The zoom effect, the printer filter and the beep are also the user's
  // choices (the Options menu toggles them, Save Setup stores them): a
  // database that has the value decides the bit, one that lacks it leaves
  // the user's setting as it is. The database owns the other bits.
  constexpr std::uint16_t kUserChoices = cfgFlagZoomOff | cfgFlagPrnFilter | cfgFlagBeepOff;
  // Bits outside both masks are dropped before the loop, which can set a database-owned bit but
  // not clear one.
  s.flags &= 0x83C3 | kUserChoices;
  static constexpr struct {
    const char* name;
    std::uint16_t bit;
  } kDatabaseFlags[] = {
      {"DisableBeep", cfgFlagBeepOff},      {"DisableCopy", cfgFlagCopyOff},
      {"DisablePrint", cfgFlagPrintOff},    {"DisableZoom", cfgFlagZoomOff},
      {"FilterBoxChars", cfgFlagPrnFilter}, {"HideBtnBar", cfgFlagBtnBarHidden},
      {"HideMnuBar", cfgFlagMenuBarHidden}, {"ThinCursor", cfgFlagThinCursor},
      {"ThinScrollbar", cfgFlagThinScroll},
  };
  for (const auto& f : kDatabaseFlags) {
    bool on = false;
    if ((f.bit & kUserChoices) != 0) {
      // A value of "0" therefore switches the user's choice off, which a missing value does not.
      if (databaseHas(db, f.name, &on)) setFlag(s, f.bit, on);
    } else if (databaseOn(db, f.name)) {
      setFlag(s, f.bit, true);
    }
  }

  cfgChooseKeys(c, db);
  cfgApplyDatabaseSection(c, h, s, db);
  // Needed again here because cfgApplyDatabaseSection returns early when the file cannot be
  // opened, and the database's colours would then stay in place in monochrome mode.
  if (hasFlag(s, cfgFlagBlackWhite)) std::memcpy(s.colors, cfgMonoDefaults, kColorCount);
}

// The user's choice comes first, then the database's "Keys" value, then cfgKeysOwn. The result
// goes to keys while userKeys stays as it is, so the choice can be made afresh for another
// database.
void cfgChooseKeys(Config& c, const CfgDatabase& db) {
  if (c.strings.userKeys != cfgKeysUnset) {
    c.strings.keys = c.strings.userKeys;
    return;
  }
  char value[16];
  const bool has = db.lookup != nullptr && db.lookup(db.lookupCtx, "Keys", value, sizeof value) == 0;
  c.strings.keys = has ? keysNamed(value, cfgKeysOwn) : static_cast<std::uint8_t>(cfgKeysOwn);
}

void cfgApplyDatabaseSection(Config& c, Heap& /*heap*/, Settings& s, const CfgDatabase& db) {
  IniFile ini;
  // Without a readable file the settings stay as the database left them.
  if (iniOpenToRead(ini, c.strings.iniPath) != 0) return;
  const char* section = db.name;
  // In this section the present flags are the defaults, so a missing key keeps what the earlier
  // layers decided.
  setFlag(s, cfgFlagNoShadow, readOnOff(ini, section, "vidNoWinShadow", hasFlag(s, cfgFlagNoShadow)));
  setFlag(s, cfgFlagThinScroll,
          readOnOff(ini, section, "vidThinScrollbar", hasFlag(s, cfgFlagThinScroll)));
  setFlag(s, cfgFlagBlackWhite,
          readOnOff(ini, section, "vidBlackAndWhite", hasFlag(s, cfgFlagBlackWhite)));
  readColorsAndWindow(ini, section, s);
  iniClose(ini);
}

// Puts the shared keys into the open file's text; nothing reaches the disk before iniClose. Each
// put goes in at the head of the section, so the keys end up in the reverse of the order here.
// Keys that are read but not put, such as manKeys and the mouse keys, keep their lines. Returns
// the first failure, for instance 4 when the buffer is full.
int cfgPutGlobal(Config& c, IniFile& ini, const Settings& s, const CfgDatabase& db,
                 const CfgMenuState& menu) {
  int r = 0;
  r = keep(r, putOnOff(ini, kGlobal, "vidCtlCgaSnow", hasFlag(s, cfgFlagCgaSnow)));
  r = keep(r, putOnOff(ini, kGlobal, "vidZoomDisable", hasFlag(s, cfgFlagZoomOff)));
  r = keep(r, putOnOff(ini, kGlobal, "vidNoBlinkClrs", hasFlag(s, cfgFlagNoBlink)));
  r = keep(r, putOnOff(ini, kGlobal, "sndBeepDisable", hasFlag(s, cfgFlagBeepOff)));
  r = keep(r, iniPutString(ini, kGlobal, "prnName", s.prnName));
  r = keep(r, iniPutInt(ini, kGlobal, "prnLines", s.prnLines));
  r = keep(r, iniPutString(ini, kGlobal, "prnSetup", s.prnSetup));
  r = keep(r, putOnOff(ini, kGlobal, "prnFilterBoxChars", hasFlag(s, cfgFlagPrnFilter)));
  r = keep(r, iniPutString(ini, kGlobal, "manExtensions", c.strings.manExtensions));
  // Without this choice the startup file and the global colours already in the file stay as they
  // are.
  if (menu.startupWithThisFile) {
    r = keep(r, iniPutString(ini, kGlobal, "manStartupFile", db.path));
    char colors[kColorTextRoom + 1];
    cfgColorsToText(colors, s.colors);
    r = keep(r, iniPutString(ini, kGlobal, "colors", colors));
  }
  // Taken from the menu state and not from the flag in s, which may have come from the database's
  // own section.
  r = keep(r, putOnOff(ini, kGlobal, "vidBlackAndWhite", menu.forceBlackAndWhite));
  r = keep(r, putWindow(ini, kGlobal, s, db));
  return r;
}

int cfgPutDatabase(IniFile& ini, const Settings& s, const CfgDatabase& db) {
  char colors[kColorTextRoom + 1];
  cfgColorsToText(colors, s.colors);
  int r = iniPutString(ini, db.name, "colors", colors);
  // The window is put even when the colours failed; the earlier result is the one returned.
  return keep(r, putWindow(ini, db.name, s, db));
}

void cfgReportSave(const Config& c, CfgSaveMsg msg) { report(c, msg); }

CfgSaveReporter cfgSetSaveReporter(Config& c, CfgSaveReporter reporter, void* context) {
  // The result is never null, so it can be handed back later to restore the old reporter. The old
  // context is not returned, so the caller must supply it again.
  CfgSaveReporter old = c.reporter != nullptr ? c.reporter : reportSilently;
  c.reporter = reporter;
  c.reporterContext = reporter != nullptr ? context : nullptr;
  return old;
}

// Loads the file, changes the chosen parts and writes it back through iniClose. Returns 0 or 5;
// the finer codes of the file engine only select the message.
int cfgSave(Config& c, Heap& /*heap*/, const Settings& s, const CfgDatabase& db, const CfgMenuState& menu,
            bool databasePart, bool globalPart) {
  const char* path = c.strings.iniPath;
  IniFile ini;

  // A missing file is created, and its global keys written, first. Failures
  // of this step are not reported.
  const int created = iniCreateMissing(path);
  if (created == 5) return 5;
  // A new file gets its global keys even when globalPart is false. It is closed again because an
  // IniFile holds one file at a time, and opening it anew gives the puts below fresh growth room.
  if (created == 1) {
    if (iniOpen(ini, path) != 0) return 5;
    cfgPutGlobal(c, ini, s, db, menu);
    iniClose(ini);
  }

  if (const int r = iniOpen(ini, path); r != 0) {
    report(c, r == 6 ? CfgSaveMsg::tooLarge : CfgSaveMsg::cannotOpen);
    return 5;
  }
  int put = 0;
  if (globalPart) put = keep(put, cfgPutGlobal(c, ini, s, db, menu));
  if (databasePart) put = keep(put, cfgPutDatabase(ini, s, db));
  // Runs whether or not a put failed, since it releases the handle. It is also where the changed
  // text is written, so success can be reported only after it.
  int closed = iniClose(ini);
  if (closed != 0 || put != 0) {
    report(c, CfgSaveMsg::cannotSave);
    return 5;
  }
  report(c, CfgSaveMsg::saved);
  return 0;
}
