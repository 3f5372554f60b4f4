// The settings layers: built-in defaults, "Viewer Global", the database's
// own values and its section of TAMBO.INI; the keys written back and the
// messages of a save; where the configuration file lives.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cfgtest.h"
#include "config/ini.h"
#include "config/settings.h"
#include "dos/dos.h"
#include "dos/fault.h"
#include "dos/path_room.h"
#include "support/bound_user.h"
#include "support/env_guard.h"

using cfgtest::readFile;
using cfgtest::writeFile;

namespace {

// A database's named values, looked up as the kernel does: absent, or
// too long for the room, is an error.
struct FakeDb {
  std::map<std::string, std::string> values;

  static int lookup(void* ctx, const char* name, char* out, int room) {
    auto* self = static_cast<FakeDb*>(ctx);
    auto it = self->values.find(name);
    if (it == self->values.end()) return 7;
    if (static_cast<int>(it->second.size()) >= room) return 8;
    std::strcpy(out, it->second.c_str());
    return 0;
  }
};

struct Message {
  CfgSaveMsg msg;
  std::string text;
  int width;
};
std::vector<Message> g_messages;

void recordMessage(void*, CfgSaveMsg msg, const char* text, int width) {
  g_messages.push_back({msg, text, width});
}

class SettingsTest : public cfgtest::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    cfgInitStrings(config_);
    std::strcpy(config_.strings.iniPath, path().c_str());
    g_messages.clear();
    oldReporter_ = cfgSetSaveReporter(config_, recordMessage);
  }
  void TearDown() override {
    cfgSetSaveReporter(config_, oldReporter_);
    cfgInitStrings(config_);
    ScratchTest::TearDown();
  }

  CfgDatabase dbNamed(const char* name, FakeDb& values) {
    CfgDatabase db;
    db.name = name;
    db.path = "/manuals/guide.tmb";
    db.screenRows = 25;
    db.screenCols = 80;
    db.lookup = FakeDb::lookup;
    db.lookupCtx = &values;
    return db;
  }

  static std::string colorsText(const std::uint8_t* table) {
    char text[kColorTextRoom + 1];
    cfgColorsToText(text, table);
    return text;
  }

  CfgSaveReporter oldReporter_ = nullptr;
  Config config_;
};

// ---- "Viewer Global" --------------------------------------------------------

TEST_F(SettingsTest, PrnLinesIs59WithoutAFileAnd60WithOne) {
  Settings s;
  cfgLoadGlobal(config_, heap_, s);
  EXPECT_EQ(s.prnLines, 59);

  writeFile(path(), "[Viewer Global]\r\nprnName=LPT2\r\n");
  cfgLoadGlobal(config_, heap_, s);
  EXPECT_EQ(s.prnLines, 60);
  EXPECT_STREQ(s.prnName, "LPT2");
  EXPECT_TRUE(heapWhole());
}

TEST_F(SettingsTest, LoadGlobalReadsEveryKey) {
  writeFile(path(),
            "[Viewer Global]\r\n"
            "vidCtlCgaSnow=1\r\n"
            "vidZoomDisable=3\r\n"      // bit 0 counts: on
            "vidNoBlinkClrs=2\r\n"      // bit 0 clear: off
            "sndBeepDisable=1\r\n"
            "prnFilterBoxChars=1\r\n"
            "mouIgnore=1\r\n"
            "mouAutoTrackLinks=0\r\n"   // 0 sets the "off" bit
            "mouUsePtrChrs=0\r\n"
            "prnLines=0x142\r\n"        // low 8 bits: 0x42
            "prnName=/home/me/print.txt\r\n"  // a path, whole
            "prnSetup=\x1b@\r\n"
            "manPasteFile=CLIP.TXT\r\n"
            "manStartupFile=/manuals/start.tmb\r\n"
            "manExtensions=Tmb\r\n"
            "colors=11,22\r\n"
            "window=1,2,12,40\r\n");
  Settings s;
  s.flags = cfgFlagNoShadow | cfgFlagNoBlink;
  cfgLoadGlobal(config_, heap_, s);
  EXPECT_EQ(s.flags, cfgFlagCgaSnow | cfgFlagZoomOff | cfgFlagBeepOff | cfgFlagPrnFilter |
                         cfgFlagMouseIgnore | cfgFlagTrackOff | cfgFlagPtrCharsOff |
                         cfgFlagNoShadow);
  EXPECT_EQ(s.prnLines, 0x42);
  EXPECT_STREQ(s.prnName, "/home/me/print.txt");
  EXPECT_STREQ(s.prnSetup, "\x1b@");
  EXPECT_STREQ(config_.strings.manPasteFile, "CLIP.TXT");
  EXPECT_STREQ(s.manStartupFile, "/manuals/start.tmb");
  EXPECT_STREQ(config_.strings.manExtensions, "Tmb");
  EXPECT_EQ(s.colors[0], 0x11);
  EXPECT_EQ(s.colors[1], 0x22);
  EXPECT_EQ(s.colors[2], 0x00);  // missing fields give 0
  EXPECT_EQ(s.window.top, 1);
  EXPECT_EQ(s.window.left, 2);
  EXPECT_EQ(s.window.height, 12);
  EXPECT_EQ(s.window.width, 40);
}

TEST_F(SettingsTest, MissingKeysKeepTheRecordsValues) {
  writeFile(path(), "[Viewer Global]\r\n");
  Settings s;
  s.flags = cfgFlagBlackWhite | cfgFlagNoShadow;
  std::strcpy(s.prnName, "LPT3");
  std::memcpy(s.colors, cfgColorDefaults, kColorCount);
  s.window = CfgWindow{0, 0, 50, 132};
  cfgLoadGlobal(config_, heap_, s);
  EXPECT_EQ(s.flags, cfgFlagBlackWhite | cfgFlagNoShadow);  // bit 1 defaults to itself
  EXPECT_STREQ(s.prnName, "LPT3");
  EXPECT_STREQ(config_.strings.manPasteFile, "PASTE.TXT");
  // Black and white: the monochrome table, whatever the colours were.
  EXPECT_EQ(0, std::memcmp(s.colors, cfgMonoDefaults, kColorCount));
  EXPECT_EQ(s.window.height, 50);
  EXPECT_EQ(s.window.width, 132);
}

TEST_F(SettingsTest, TheClipboardAndTheCommandPageKeys) {
  const struct {
    const char* lines;
    bool clipboard;
    std::uint8_t run;
  } cases[] = {
      {"", true, cfgRunAsk},  // the defaults
      {"manPasteClipboard=0\r\nmanRunCommands=never\r\n", false, cfgRunNever},
      {"manPasteClipboard=3\r\nmanRunCommands=Always\r\n", true, cfgRunAlways},
      {"manRunCommands=ask\r\n", true, cfgRunAsk},
      {"manRunCommands=sometimes\r\n", true, cfgRunAsk},  // unknown: unchanged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    cfgInitStrings(config_);
    std::strcpy(config_.strings.iniPath, path().c_str());
    writeFile(path(), std::string("[Viewer Global]\r\n") + c.lines);
    Settings s;
    cfgLoadGlobal(config_, heap_, s);
    EXPECT_EQ(config_.strings.pasteClipboard, c.clipboard);
    EXPECT_EQ(config_.strings.runCommands, c.run);
  }
}

// The settings of a file that cannot be written, or of one of 64 KiB and
// more, are read all the same; a file that is too large even so, or cannot
// be read, is said to be so by the result.
TEST_F(SettingsTest, AReadOnlyOrLargeFileKeepsItsSettings) {
  std::string manySections;
  for (int i = 0; manySections.size() < 100000; ++i)
    manySections += "[Manual " + std::to_string(i) + "]\r\ncolors=0x17,0x1E\r\nwindow=0,0,25,80\r\n";
  const std::string global = "[Viewer Global]\r\nmanRunCommands=never\r\nprnName=LPT2\r\n";
  const struct {
    const char* name;
    std::string text;
    unsigned mode;
    int rc;
    std::uint8_t run;
    const char* prnName;
  } cases[] = {
      {"read-only", global, 0444, 0, cfgRunNever, "LPT2"},
      {"read-only, without write permission for anyone", global, 0400, 0, cfgRunNever, "LPT2"},
      {"100 KB of manual sections first", manySections + global, 0644, 0, cfgRunNever, "LPT2"},
      {"too large", global + std::string(kIniMaxFileSize, ';'), 0644, 6, cfgRunAsk, "PRN"},
      {"unreadable", global, 0200, 5, cfgRunAsk, "PRN"},
  };
  tsupport::runBoundByPermissions(dir_, [&] {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      cfgInitStrings(config_);
      std::strcpy(config_.strings.iniPath, path().c_str());
      ::unlink(path().c_str());
      writeFile(path(), c.text);
      chmod(path().c_str(), c.mode);
      Settings s;
      EXPECT_EQ(cfgLoadGlobal(config_, heap_, s), c.rc);
      EXPECT_EQ(config_.strings.runCommands, c.run);
      EXPECT_STREQ(s.prnName, c.prnName);
      chmod(path().c_str(), 0644);
      EXPECT_EQ(readFile(path()), c.text);
    }

    // A database's own section of a read-only file.
    writeFile(path(), "[Guide]\r\nvidThinScrollbar=1\r\nwindow=2,3,10,60\r\n");
    chmod(path().c_str(), 0444);
    FakeDb values;
    Settings s;
    cfgApplyDatabase(config_, heap_, s, dbNamed("Guide", values));
    EXPECT_TRUE(s.flags & cfgFlagThinScroll);
    EXPECT_EQ(s.window.height, 10);
    chmod(path().c_str(), 0644);
  });
}

TEST_F(SettingsTest, AMissingKeyKeepsALongStartupPathWhole) {
  writeFile(path(), "[Viewer Global]\r\n");
  const std::string longPath = "/" + std::string(400, 'd') + "/start.tmb";
  Settings s;
  std::strcpy(s.manStartupFile, longPath.c_str());
  cfgLoadGlobal(config_, heap_, s);
  EXPECT_EQ(std::string(s.manStartupFile), longPath);
}

TEST_F(SettingsTest, PathsOfFifteenHundredCharactersAreReadWhole) {
  // Under the room of a path, longer than the record's and the paste
  // name's fields used to be: both come out of the file whole.
  const std::string startup = "/" + std::string(1490, 's') + "/a.tmb";
  const std::string paste = "/" + std::string(1490, 'p') + "/p.txt";
  const std::string print = "/" + std::string(1490, 'n') + "/print.txt";
  ASSERT_LT(startup.size(), kPathRoom);
  writeFile(path(), "[Viewer Global]\r\nmanStartupFile=" + startup + "\r\nmanPasteFile=" + paste +
                        "\r\nprnName=" + print + "\r\n");
  Settings s;
  cfgLoadGlobal(config_, heap_, s);
  EXPECT_EQ(std::string(s.manStartupFile), startup);
  EXPECT_EQ(std::string(config_.strings.manPasteFile), paste);
  EXPECT_EQ(std::string(s.prnName), print);
}

TEST_F(SettingsTest, BlackAndWhiteInViewerGlobalSkipsItsColors) {
  writeFile(path(), "[Viewer Global]\r\nvidBlackAndWhite=1\r\ncolors=11,22\r\n");
  Settings s;
  cfgLoadGlobal(config_, heap_, s);
  EXPECT_TRUE(s.flags & cfgFlagBlackWhite);
  EXPECT_EQ(0, std::memcmp(s.colors, cfgMonoDefaults, kColorCount));
}

// ---- the database layers ----------------------------------------------------

TEST_F(SettingsTest, DatabaseWithoutColorsShowsTheDefaultsOverViewerGlobal) {
  writeFile(path(), "[Viewer Global]\r\ncolors=11,22,33\r\n");
  Settings s;
  cfgLoadGlobal(config_, heap_, s);
  ASSERT_EQ(s.colors[0], 0x11);
  FakeDb values;
  cfgApplyDatabase(config_, heap_, s, dbNamed("Guide", values));
  EXPECT_EQ(0, std::memcmp(s.colors, cfgColorDefaults, kColorCount));

  values.values["Colors"] = "44,55";
  cfgApplyDatabase(config_, heap_, s, dbNamed("Guide", values));
  EXPECT_EQ(s.colors[0], 0x44);
  EXPECT_EQ(s.colors[1], 0x55);
  EXPECT_EQ(s.colors[2], 0x00);

  // The database's own section wins over both.
  writeFile(path(), "[Viewer Global]\r\ncolors=11,22,33\r\n[guide]\r\ncolors=66\r\n");
  cfgApplyDatabase(config_, heap_, s, dbNamed("Guide", values));
  EXPECT_EQ(s.colors[0], 0x66);
  EXPECT_EQ(s.colors[1], 0x00);
}

TEST_F(SettingsTest, ColorsTooLongForTheRoomCountAsAbsent) {
  FakeDb values;
  values.values["Colors"] = std::string(256, '1');
  Settings s;
  cfgApplyDatabase(config_, heap_, s, dbNamed("Guide", values));
  EXPECT_EQ(0, std::memcmp(s.colors, cfgColorDefaults, kColorCount));
}

TEST_F(SettingsTest, BlackAndWhiteInADatabaseSection) {
  writeFile(path(), "[Guide]\r\nvidBlackAndWhite=1\r\ncolors=66\r\n");
  FakeDb values;
  values.values["Colors"] = "44,55";
  Settings s;
  cfgApplyDatabase(config_, heap_, s, dbNamed("Guide", values));
  EXPECT_TRUE(s.flags & cfgFlagBlackWhite);
  EXPECT_EQ(0, std::memcmp(s.colors, cfgMonoDefaults, kColorCount));
}

TEST_F(SettingsTest, DatabaseFlagsReplaceWhatViewerGlobalSet) {
  writeFile(path(), "[Viewer Global]\r\nsndBeepDisable=1\r\nvidZoomDisable=1\r\n");
  Settings s;
  cfgLoadGlobal(config_, heap_, s);
  ASSERT_TRUE(s.flags & cfgFlagBeepOff);

  FakeDb first;
  first.values = {{"DisableBeep", "1"},   {"DisableCopy", "yes"}, {"DisablePrint", "1x"},
                  {"HideBtnBar", "1"},    {"HideMnuBar", "0"},    {"ThinCursor", "1"},
                  {"ThinScrollbar", "1"}, {"FilterBoxChars", ""}};
  cfgApplyDatabase(config_, heap_, s, dbNamed("First", first));
  // The zoom stays off as "Viewer Global" set it: the database lacks
  // DisableZoom.
  EXPECT_EQ(s.flags & ~(cfgFlagNoShadow | cfgFlagBlackWhite),
            cfgFlagBeepOff | cfgFlagPrintOff | cfgFlagBtnBarHidden | cfgFlagThinCursor |
                cfgFlagThinScroll | cfgFlagZoomOff);

  // Another database without any of the values: the bits it owns are
  // cleared, the user's choices (beep, zoom) stay.
  FakeDb second;
  cfgApplyDatabase(config_, heap_, s, dbNamed("Second", second));
  EXPECT_TRUE(s.flags & cfgFlagBeepOff);
  EXPECT_TRUE(s.flags & cfgFlagZoomOff);
  EXPECT_FALSE(s.flags & cfgFlagThinScroll);
  EXPECT_FALSE(s.flags & cfgFlagPrintOff);
}

// Zoom, printer filter and beep: the database's value decides when it has
// one; otherwise the user's setting stays (it used to be cleared at every
// opening, losing a saved vidZoomDisable=1).
TEST_F(SettingsTest, DatabaseDecidesTheUsersChoicesOnlyWhenItHasTheValue) {
  struct Case {
    const char* name;
    std::uint16_t bit;
  } const bits[] = {{"DisableZoom", cfgFlagZoomOff},
                    {"FilterBoxChars", cfgFlagPrnFilter},
                    {"DisableBeep", cfgFlagBeepOff}};
  struct {
    bool user;
    const char* value;  // null: the database lacks it
    bool want;
  } const cases[] = {
      {true, nullptr, true}, {false, nullptr, false}, {false, "1", true},
      {true, "1", true},     {true, "0", false},      {true, "", false},
  };
  for (const auto& b : bits)
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << b.name << " user " << c.user << " value "
                                      << (c.value ? c.value : "(none)"));
      Settings s;
      s.flags = static_cast<std::uint16_t>(c.user ? b.bit : 0);
      FakeDb values;
      if (c.value) values.values[b.name] = c.value;
      cfgApplyDatabase(config_, heap_, s, dbNamed("Guide", values));
      EXPECT_EQ((s.flags & b.bit) != 0, c.want);
    }
}

// What Save Setup stored survives a database opened after the load.
TEST_F(SettingsTest, SavedZoomOffSurvivesOpeningADatabase) {
  writeFile(path(), "[Viewer Global]\r\nvidZoomDisable=1\r\nprnFilterBoxChars=1\r\n");
  Settings s;
  cfgLoadGlobal(config_, heap_, s);
  FakeDb values;
  values.values["Colors"] = "44";
  cfgApplyDatabase(config_, heap_, s, dbNamed("Guide", values));
  EXPECT_TRUE(s.flags & cfgFlagZoomOff);
  EXPECT_TRUE(s.flags & cfgFlagPrnFilter);
  EXPECT_FALSE(s.flags & cfgFlagBeepOff);
}

TEST_F(SettingsTest, FlagsOutsideTheDatabaseMaskSurvive) {
  Settings s;
  s.flags = cfgFlagCgaSnow | cfgFlagMouseIgnore | cfgFlagTrackOff | cfgFlagPtrCharsOff |
            cfgFlagNoBlink | cfgFlagNoShadow | 0x083C;  // plus bits 2..5 and 11
  FakeDb values;
  values.values["Window"] = "0,0,25,80";
  cfgApplyDatabase(config_, heap_, s, dbNamed("Guide", values));
  // Bits 3 and 11 are the database's; 2, 4 and 5 the user's, kept.
  EXPECT_EQ(s.flags, cfgFlagCgaSnow | cfgFlagMouseIgnore | cfgFlagTrackOff |
                         cfgFlagPtrCharsOff | cfgFlagNoBlink | cfgFlagNoShadow |
                         cfgFlagZoomOff | cfgFlagPrnFilter | cfgFlagBeepOff);
}

TEST_F(SettingsTest, WindowAndShadow) {
  struct Case {
    const char* window;  // the database's Window value, null for none
    CfgWindow expected;
    bool shadow;
  };
  const Case cases[] = {
      {nullptr, {0, 0, 25, 80}, false},       // full screen: no room for a shadow
      {"0,0,12,77", {0, 0, 12, 77}, true},   // 77 < 78, 12 < 24
      {"0,0,12,78", {0, 0, 12, 78}, false},  // reaches column 78
      {"12,0,11,40", {12, 0, 11, 40}, true},   // 23 < 24
      {"13,0,11,40", {13, 0, 11, 40}, false},  // reaches row 24
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window ? c.window : "(none)");
    Settings s;  // the no-shadow bit set, as at start-up
    FakeDb values;
    if (c.window) values.values["Window"] = c.window;
    cfgApplyDatabase(config_, heap_, s, dbNamed("Guide", values));
    EXPECT_EQ(s.window.top, c.expected.top);
    EXPECT_EQ(s.window.left, c.expected.left);
    EXPECT_EQ(s.window.height, c.expected.height);
    EXPECT_EQ(s.window.width, c.expected.width);
    EXPECT_EQ((s.flags & cfgFlagNoShadow) == 0, c.shadow);
  }
}

TEST_F(SettingsTest, DatabaseSectionKeys) {
  writeFile(path(),
            "[Guide]\r\nvidNoWinShadow=1\r\nvidThinScrollbar=1\r\nwindow=2,3,10,60\r\n"
            "[Other]\r\nvidNoWinShadow=0\r\n");
  FakeDb values;
  values.values["Window"] = "0,0,12,60";
  Settings s;
  cfgApplyDatabase(config_, heap_, s, dbNamed("Guide", values));
  EXPECT_TRUE(s.flags & cfgFlagNoShadow);  // set again by the section
  EXPECT_TRUE(s.flags & cfgFlagThinScroll);
  EXPECT_EQ(s.window.top, 2);
  EXPECT_EQ(s.window.left, 3);
  EXPECT_EQ(s.window.height, 10);
  EXPECT_EQ(s.window.width, 60);

  // A text file's section is read on its own, keys defaulting to the record.
  Settings t;
  t.flags = cfgFlagThinScroll | cfgFlagNoShadow;
  FakeDb none;
  cfgApplyDatabaseSection(config_, heap_, t, dbNamed("Other", none));
  EXPECT_EQ(t.flags, cfgFlagThinScroll);
  EXPECT_TRUE(heapWhole());
}

TEST_F(SettingsTest, NoConfigurationFileMeansDatabaseValuesOnly) {
  FakeDb values;
  values.values = {{"Colors", "12"}, {"Window", "1,1,10,40"}};
  Settings s;
  cfgApplyDatabase(config_, heap_, s, dbNamed("Guide", values));
  EXPECT_EQ(s.colors[0], 0x12);
  EXPECT_EQ(s.window.height, 10);
  EXPECT_TRUE(heapWhole());
}

// ---- writing the keys -------------------------------------------------------

TEST_F(SettingsTest, PutGlobalOnAFreshFile) {
  writeFile(path(), "");
  Settings s;
  s.flags = cfgFlagCgaSnow | cfgFlagBeepOff | cfgFlagPrnFilter;
  s.prnLines = 66;
  std::strcpy(s.prnName, "LPT1");
  std::memcpy(s.colors, cfgColorDefaults, kColorCount);
  s.window = CfgWindow{0, 0, 12, 80};
  FakeDb values;
  CfgDatabase db = dbNamed("Guide", values);
  IniFile ini;
  ASSERT_EQ(iniOpen(ini, path().c_str()), 0);
  EXPECT_EQ(cfgPutGlobal(config_, ini, s, db, CfgMenuState{}), 0);
  ASSERT_EQ(iniClose(ini), 0);
  // Every key goes on top of the section: the reverse of the writing order.
  EXPECT_EQ(readFile(path()),
            "\r\n[Viewer Global]\r\n"
            "window=0,0,12,80\r\n"
            "vidBlackAndWhite=0\r\n"
            "manExtensions=Tmb K! Hlp TXT\r\n"
            "prnFilterBoxChars=1\r\n"
            "prnSetup=\r\n"
            "prnLines=66\r\n"
            "prnName=LPT1\r\n"
            "sndBeepDisable=1\r\n"
            "vidNoBlinkClrs=0\r\n"
            "vidZoomDisable=0\r\n"
            "vidCtlCgaSnow=1\r\n");

  // With Startup with this file and force Black and white checked.
  ASSERT_EQ(iniOpen(ini, path().c_str()), 0);
  EXPECT_EQ(cfgPutGlobal(config_, ini, s, db, CfgMenuState{true, true}), 0);
  ASSERT_EQ(iniClose(ini), 0);
  const std::string text = readFile(path());
  EXPECT_NE(text.find("vidBlackAndWhite=1\r\ncolors=" + colorsText(cfgColorDefaults) +
                      "\r\nmanStartupFile=/manuals/guide.tmb\r\n"),
            std::string::npos)
      << text;
}

TEST_F(SettingsTest, FullScreenWindowDeletesTheKeyInBothSections) {
  writeFile(path(),
            "[Viewer Global]\r\nwindow=0,0,12,80\r\n[Guide]\r\nwindow=13,0,12,80\r\n");
  Settings s;
  s.window = CfgWindow{0, 0, 25, 80};
  std::memcpy(s.colors, cfgMonoDefaults, kColorCount);
  FakeDb values;
  CfgDatabase db = dbNamed("Guide", values);
  EXPECT_EQ(cfgSave(config_, heap_, s, db, CfgMenuState{}, true, true), 0);
  const std::string text = readFile(path());
  EXPECT_EQ(text.find("window"), std::string::npos) << text;
  EXPECT_NE(text.find("[Guide]\r\ncolors=" + colorsText(cfgMonoDefaults) + "\r\n"),
            std::string::npos)
      << text;
}

TEST_F(SettingsTest, SavedSettingsLoadBack) {
  Settings s;
  s.flags = cfgFlagZoomOff | cfgFlagNoBlink | cfgFlagPrnFilter;
  s.prnLines = 0;
  std::strcpy(s.prnSetup, "\x1b" "E");
  s.window = CfgWindow{13, 0, 12, 80};
  std::memcpy(s.colors, cfgColorDefaults, kColorCount);
  s.colors[clrLink] = 0x1a;
  FakeDb values;
  CfgDatabase db = dbNamed("Guide", values);
  ASSERT_EQ(cfgSave(config_, heap_, s, db, CfgMenuState{true, false}, true, true), 0);

  Settings back;
  cfgLoadGlobal(config_, heap_, back);
  EXPECT_EQ(back.flags, s.flags | cfgFlagNoShadow);
  EXPECT_EQ(back.prnLines, 0);
  EXPECT_STREQ(back.prnSetup, "\x1b" "E");
  EXPECT_STREQ(back.manStartupFile, "/manuals/guide.tmb");
  EXPECT_EQ(back.window.top, 13);
  EXPECT_EQ(0, std::memcmp(back.colors, s.colors, kColorCount));

  Settings live;
  cfgApplyDatabase(config_, heap_, live, db);
  EXPECT_EQ(live.colors[clrLink], 0x1a);  // from the database's section
  EXPECT_EQ(live.window.top, 13);
}

// ---- saving and its messages ------------------------------------------------

TEST_F(SettingsTest, SaveCreatesTheFileAndItsDirectory) {
  const std::string nested = dir_ + "/config/tambo/TAMBO.INI";
  std::strcpy(config_.strings.iniPath, nested.c_str());
  Settings s;
  FakeDb values;
  CfgDatabase db = dbNamed("Guide", values);
  EXPECT_EQ(cfgSave(config_, heap_, s, db, CfgMenuState{}, true, false), 0);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].msg, CfgSaveMsg::saved);
  EXPECT_EQ(g_messages[0].text, "Configuration saved.");
  EXPECT_EQ(g_messages[0].width, 35);
  EXPECT_EQ(cfgtest::modeOf(dir_ + "/config/tambo"), 0700u);
  // The global keys are written on creation even though only the
  // database's part was asked for.
  const std::string text = readFile(nested);
  EXPECT_NE(text.find("[Viewer Global]\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[Guide]\r\ncolors="), std::string::npos) << text;
}

TEST_F(SettingsTest, SaveMessages) {
  Settings s;
  FakeDb values;
  CfgDatabase db = dbNamed("Guide", values);

  // The file cannot be opened for writing.
  writeFile(path(), "[Viewer Global]\r\n");
  chmod(path().c_str(), 0444);
  if (geteuid() != 0) {
    EXPECT_EQ(cfgSave(config_, heap_, s, db, CfgMenuState{}, true, true), 5);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].msg, CfgSaveMsg::cannotOpen);
    EXPECT_EQ(g_messages[0].text, "Unable to open configuration file.");
    EXPECT_EQ(g_messages[0].width, 40);
    EXPECT_EQ(readFile(path()), "[Viewer Global]\r\n");
  }
  chmod(path().c_str(), 0644);

  // The write-back fails: the old file stays, the failure is reported.
  g_messages.clear();
  {
    DosFaultScope faults;
    dosFaultInject(DosOp::Rename, EIO);
    EXPECT_EQ(cfgSave(config_, heap_, s, db, CfgMenuState{}, true, true), 5);
  }
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].msg, CfgSaveMsg::cannotSave);
  EXPECT_EQ(g_messages[0].text, "Unable to save configuration.");
  EXPECT_EQ(g_messages[0].width, 35);
  EXPECT_EQ(readFile(path()), "[Viewer Global]\r\n");

  // A file that cannot be created is not reported.
  g_messages.clear();
  std::strcpy(config_.strings.iniPath, (path() + "/below/a/file/TAMBO.INI").c_str());
  EXPECT_EQ(cfgSave(config_, heap_, s, db, CfgMenuState{}, true, true), 5);
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(SettingsTest, KeysThatDoNotFitAreReportedAsNotSaved) {
  // Less than the room of 1000 bytes is left for the database's keys: the
  // save must not claim success for keys that were not written.
  std::string text = "[Viewer Global]\r\n";
  Settings s;
  FakeDb values;
  std::string longName(990, 'N');
  CfgDatabase db = dbNamed(longName.c_str(), values);
  writeFile(path(), text);
  EXPECT_EQ(cfgSave(config_, heap_, s, db, CfgMenuState{}, true, false), 5);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].msg, CfgSaveMsg::cannotSave);
}

TEST_F(SettingsTest, SilentReporterByDefault) {
  cfgSetSaveReporter(config_, nullptr);
  Settings s;
  FakeDb values;
  writeFile(path(), "");
  EXPECT_EQ(cfgSave(config_, heap_, s, dbNamed("Guide", values), CfgMenuState{}, true, true), 0);
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(SettingsTest, EachConfigurationHasItsOwnReporterAndFile) {
  Config other;
  const std::string otherPath = path("OTHER.INI");
  std::strcpy(other.strings.iniPath, otherPath.c_str());
  Settings s;
  s.prnLines = 42;
  FakeDb values;
  EXPECT_EQ(cfgSave(other, heap_, s, dbNamed("Guide", values), CfgMenuState{}, false, true), 0);
  EXPECT_TRUE(g_messages.empty());  // other has the silent default
  EXPECT_FALSE(cfgtest::exists(path()));
  EXPECT_NE(readFile(otherPath).find("prnLines=42"), std::string::npos);
  EXPECT_EQ(cfgSave(config_, heap_, s, dbNamed("Guide", values), CfgMenuState{}, false, true), 0);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].msg, CfgSaveMsg::saved);
}

// ---- where the configuration file lives ---------------------------------------

class IniPathTest : public ::testing::Test {
 protected:
  void SetUp() override { cfgInitStrings(config_); }
  void TearDown() override {
    tamboinit_.reset();
    xdg_.reset();
    home_.reset();
    cfgInitStrings(config_);
  }
  // None of the variables that decide is set; each is back as it was after.
  std::optional<tsupport::EnvGuard> tamboinit_{std::in_place, "TAMBOINIT", nullptr};
  std::optional<tsupport::EnvGuard> xdg_{std::in_place, "XDG_CONFIG_HOME", nullptr};
  std::optional<tsupport::EnvGuard> home_{std::in_place, "HOME", nullptr};
  Config config_;
};

TEST_F(IniPathTest, AFifteenHundredCharacterDirectoryIsKeptWhole) {
  const std::string dir = "/" + std::string(1500, 'i') + "/";
  tamboinit_->set(dir.c_str());
  cfgFindIniPath(config_);
  EXPECT_EQ(std::string(config_.strings.iniPath), dir + "TAMBO.INI");
}

TEST_F(IniPathTest, EnvironmentDecides) {
  struct Case {
    const char* tamboinit;
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/etc/tambo/", "/xdg", "/home/u", "/etc/tambo/TAMBO.INI"},
      {"/etc/tambo", nullptr, "/home/u", "/etc/tamboTAMBO.INI"},  // taken as it is
      {nullptr, "/xdg", "/home/u", "/xdg/tambo/TAMBO.INI"},
      {nullptr, "relative", "/home/u", "/home/u/.config/tambo/TAMBO.INI"},
      {nullptr, "", "/home/u", "/home/u/.config/tambo/TAMBO.INI"},
      {nullptr, nullptr, "/home/u", "/home/u/.config/tambo/TAMBO.INI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    tamboinit_->set(c.tamboinit);
    xdg_->set(c.xdg);
    home_->set(c.home);
    cfgFindIniPath(config_);
    EXPECT_STREQ(config_.strings.iniPath, c.expected);
  }

  // A file beside the program makes a portable setup. This stays in the same
  // test as the cases above: a file left there for a moment would change
  // their answers if they ran in another process at the same time.
  tamboinit_->set(nullptr);
  xdg_->set(nullptr);
  char own[kDosPathMax];
  ASSERT_EQ(progPath(own, sizeof own), 1);
  char dir[kDosPathMax];
  pathDir(dir, own);
  const std::string beside = std::string(dir) + "TAMBO.INI";
  ASSERT_FALSE(cfgtest::exists(beside)) << "left over from another run: " << beside;
  home_->set("/home/u");
  cfgFindIniPath(config_);
  EXPECT_STREQ(config_.strings.iniPath, "/home/u/.config/tambo/TAMBO.INI");

  writeFile(beside, "");
  cfgFindIniPath(config_);
  std::filesystem::remove(beside);
  EXPECT_EQ(std::string(config_.strings.iniPath), beside);

  // TAMBOINIT still comes first.
  writeFile(beside, "");
  tamboinit_->set("/etc/");
  cfgFindIniPath(config_);
  std::filesystem::remove(beside);
  EXPECT_STREQ(config_.strings.iniPath, "/etc/TAMBO.INI");

  // No home at all: beside the program, whether or not a file is there.
  tamboinit_->set(nullptr);
  home_->set(nullptr);
  cfgFindIniPath(config_);
  EXPECT_EQ(std::string(config_.strings.iniPath), beside);
}

}  // namespace
