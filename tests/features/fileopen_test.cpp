// Opening file-list entries: databases and text files as the current file,
// their settings, refusals, and the screen after the change.
#include <string>

#include "features_testutil.h"


namespace {

using ftest::FeatureTest;
using ftest::writeFile;

// These tests write small database and text files, list them with fileListAdd and open them by
// their index through fileOpenEntry. What an open did is then read back from several sides:
// f_.current, the kernel's own dbGetInfo, the live colours, the menu, the screen, and the counters
// fileChanges_ and layouts_. Each test gets a new fixture, so its list starts empty and the first
// file added has index 0. Some tests open Guide with databaseOpen first, which adds nothing to the
// list, to see what a later open or refusal does to it.
struct FileOpenTest : FeatureTest {
  std::string guide;
  std::string notes;
  void SetUp() override {
    FeatureTest::SetUp();
    const std::string d = dir("d");
    guide = writeDb(d, "guide.tmb", "Guide");
    notes = writeText(d, "notes.txt");
  }
  bool coloursAre(const std::uint8_t* table) const {
    return std::memcmp(live_.colors, table, kColorCount) == 0;
  }
};

TEST_F(FileOpenTest, DatabaseBecomesTheCurrentFileWithItsSettings) {
  // The settings file's folder must exist before it is written. Cutting at the last slash turns
  // a/b.ini into a, and a folder that already exists is no error.
  std::filesystem::create_directories(ini_.substr(0, ini_.rfind('/')));
  writeFile(ini_, "[Guide]\nvidBlackAndWhite=1\n");
  std::uint16_t need = 0;
  ASSERT_EQ(dbProbe(guide.c_str(), &need, nullptr), dbOk);
  // The value returned is the new entry's index, the same 0 that fileOpenEntry gets below.
  ASSERT_EQ(fileListAdd(f_.fileList, heap_, "Guide", guide.c_str(), need, fileKindDatabase), 0);

  ASSERT_EQ(fileOpenEntry(view_, f_, kern_, config_, heap_, ui_, 0), 0);
  const CurrentFile& f = f_.current;
  EXPECT_TRUE(f.open);
  EXPECT_STREQ(f.name, "Guide");
  EXPECT_STREQ(f.path, guide.c_str());
  EXPECT_EQ(f.kind, fileKindDatabase);
  EXPECT_EQ(f.need, need);
  EXPECT_EQ(f.pageCount, 3);
  // The colours are checked twice: the whole live table, and the single colour that the window
  // code hands out.
  EXPECT_TRUE(coloursAre(cfgMonoDefaults));
  EXPECT_EQ(winColor(ui_, clrText), cfgMonoDefaults[clrText]);
  EXPECT_EQ(fileChanges_, 1);
  EXPECT_EQ(layouts_, 1);
  EXPECT_STREQ(fileCurrentCfg(f_.current, kern_, ui_).name, "Guide");
  EXPECT_NE(fileCurrentCfg(f_.current, kern_, ui_).lookup, nullptr);
}

TEST_F(FileOpenTest, TextEntryBecomesCurrentWithoutClosingTheDatabase) {
  ASSERT_EQ(databaseOpen(view_, f_, kern_, config_, heap_, ui_, guide.c_str()), 0);
  std::filesystem::create_directories(ini_.substr(0, ini_.rfind('/')));
  // The section carries the title made by isTextFile, with its " (text)" ending, not the bare file
  // name.
  writeFile(ini_, "[notes.txt (text)]\nvidBlackAndWhite=1\n");
  std::uint16_t need = 0;
  char title[kTextTitleRoom + 1];
  // Zero means the file was accepted as text, so the result must not be read as a boolean. The
  // call also fills need and title for the list entry.
  ASSERT_EQ(isTextFile(notes.c_str(), &need, title), 0);
  ASSERT_EQ(fileListAdd(f_.fileList, heap_, title, notes.c_str(), need, fileKindText), 0);

  ASSERT_EQ(fileOpenEntry(view_, f_, kern_, config_, heap_, ui_, 0), 0);
  const CurrentFile& f = f_.current;
  EXPECT_STREQ(f.name, "notes.txt (text)");
  EXPECT_STREQ(f.path, notes.c_str());
  EXPECT_EQ(f.kind, fileKindText);
  EXPECT_EQ(f.pageCount, 1);
  EXPECT_EQ(f.need, need);
  EXPECT_TRUE(coloursAre(cfgMonoDefaults));
  EXPECT_EQ(fileCurrentCfg(f_.current, kern_, ui_).lookup, nullptr);
  DbInfo info{};
  EXPECT_EQ(dbGetInfo(kern_, &info), dbOk);  // the database stays open in the kernel
  // One change comes from databaseOpen and one from the text entry.
  EXPECT_EQ(fileChanges_, 2);
}

TEST_F(FileOpenTest, ATextFileTakesTheDatabaseMenuOffTheBar) {
  // A database with its own menu (title "Tools", one item with Shift+F9),
  // then a text file of the list: the menu and its shortcut go with the
  // database; opening the database again brings them back.
  DbwDatabase withMenu = ftest::smallDatabase("Tooled");
  // The 92 in the second setting is the key code that menuFindKey looks up below; it must lead to
  // item 0x0801.
  withMenu.settings = {{"_mA", "    0    0 84  0Tools"}, {"_mB", "    1   92 83  0Second page"}};
  const std::string tooled = writeDb(dir("m"), "tooled.tmb", withMenu);
  std::uint16_t need = 0;
  char title[kTextTitleRoom + 1];
  ASSERT_EQ(isTextFile(notes.c_str(), &need, title), 0);
  // The text file takes index 0 and the database index 1, so the opens below run 1, 0, 1.
  ASSERT_EQ(fileListAdd(f_.fileList, heap_, title, notes.c_str(), need, fileKindText), 0);
  ASSERT_EQ(dbProbe(tooled.c_str(), &need, nullptr), dbOk);
  ASSERT_EQ(fileListAdd(f_.fileList, heap_, "Tooled", tooled.c_str(), need, fileKindDatabase), 1);
  ASSERT_EQ(fileOpenEntry(view_, f_, kern_, config_, heap_, ui_, 1), 0);
  ASSERT_EQ(menuIsHidden(ui_, 0x0800), 0);
  ASSERT_EQ(menuIsHidden(ui_, 0x0801), 0);
  ASSERT_EQ(menuFindKey(ui_, 92), 0x0801);

  ASSERT_EQ(fileOpenEntry(view_, f_, kern_, config_, heap_, ui_, 0), 0);
  EXPECT_EQ(f_.current.kind, fileKindText);
  EXPECT_EQ(menuIsHidden(ui_, 0x0800), 1);
  EXPECT_EQ(menuIsHidden(ui_, 0x0801), 1);
  EXPECT_EQ(menuItemCmd(ui_, 0x0801), -1);
  // Only the link from the key to this item has to be gone; what the lookup returns instead is
  // left open.
  EXPECT_NE(menuFindKey(ui_, 92), 0x0801);

  ASSERT_EQ(fileOpenEntry(view_, f_, kern_, config_, heap_, ui_, 1), 0);
  EXPECT_EQ(menuIsHidden(ui_, 0x0800), 0);
  EXPECT_EQ(menuFindKey(ui_, 92), 0x0801);
}

TEST_F(FileOpenTest, TooLargeIsRefusedWithoutClosingAnything) {
  ASSERT_EQ(databaseOpen(view_, f_, kern_, config_, heap_, ui_, guide.c_str()), 0);
  const std::string big = writeDb(dir("e"), "big.tmb", "Big");
  // The need is given by hand: 60000 against the 50000 set next makes the entry too large,
  // whatever the file's real size. The limit is lowered only after Guide is open, so Guide itself
  // is not affected.
  ASSERT_EQ(fileListAdd(f_.fileList, heap_, "Big", big.c_str(), 60000, fileKindDatabase), 0);
  live_.kernelMemSize = 50000;
  EXPECT_EQ(fileOpenEntry(view_, f_, kern_, config_, heap_, ui_, 0), fileTooLarge);
  EXPECT_STREQ(f_.current.name, "Guide");
  // The kernel is asked as well, since f_.current could still say Guide after the database had
  // been closed.
  DbInfo info{};
  ASSERT_EQ(dbGetInfo(kern_, &info), dbOk);
  EXPECT_STREQ(info.name, "Guide");
  EXPECT_EQ(fileChanges_, 1);
}

TEST_F(FileOpenTest, FailedOpenLeavesNoCurrentFile) {
  ASSERT_EQ(databaseOpen(view_, f_, kern_, config_, heap_, ui_, guide.c_str()), 0);
  const std::string bad = dir("e") + "bad.tmb";
  writeFile(bad, "YqK! not really");
  ASSERT_EQ(fileListAdd(f_.fileList, heap_, "Bad", bad.c_str(), 10, fileKindDatabase), 0);
  // Unlike the refusal for size, this failure comes after Guide has been given up, so no file is
  // current afterwards and the index is -1.
  EXPECT_NE(fileOpenEntry(view_, f_, kern_, config_, heap_, ui_, 0), 0);
  EXPECT_FALSE(f_.current.open);
  EXPECT_EQ(fileCurrentIndex(f_.current, f_.fileList, heap_), -1);
  // The list holds one entry, so 5 lies past its end and -1 before its start.
  EXPECT_EQ(fileOpenEntry(view_, f_, kern_, config_, heap_, ui_, 5), dbNotFound);
  EXPECT_EQ(textFileOpen(view_, f_, kern_, config_, heap_, ui_, -1), dbNotFound);
}

TEST_F(FileOpenTest, SmallWindowStandsOnTheSavedForegroundScreen) {
  // The screen is saved full of F and then overwritten with x. Any F seen after the open can
  // therefore only come from the saved copy.
  for (int r = 0; r < 25; ++r) vidPutStr(ui_, std::string(80, 'F').c_str(), r, 0, 0x07);
  ASSERT_EQ(vidSaveScreen(ui_), 0);
  for (int r = 0; r < 25; ++r) vidPutStr(ui_, std::string(80, 'x').c_str(), r, 0, 0x07);
  // The window covers columns 10 to 69 and rows 5 to 19. Rows 0 and 24 and the first ten columns
  // of row 12 lie outside it and must show the saved screen.
  window_ = VidRect{10, 5, 69, 19};
  ASSERT_EQ(fileListAdd(f_.fileList, heap_, "Guide", guide.c_str(), 100, fileKindDatabase), 0);
  ASSERT_EQ(fileOpenEntry(view_, f_, kern_, config_, heap_, ui_, 0), 0);
  EXPECT_EQ(screen_.row(0), std::string(80, 'F'));
  EXPECT_EQ(screen_.row(12, 0, 9), std::string(10, 'F'));
  EXPECT_EQ(screen_.row(24), std::string(80, 'F'));
  EXPECT_NE(screen_.row(12, 10, 69), std::string(60, 'F'));  // the window is drawn on it
}

}  // namespace
