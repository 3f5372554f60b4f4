// Bookmarks: labels, the configuration form and its reading, the menu items,
// and slots that belong to one database only.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/ini.h"
#include "config/settings.h"
#include "features_testutil.h"

namespace {

using ftest::FeatureTest;
using ftest::readFile;
using ftest::writeFile;

// Each test starts with the Guide database open, so what it places goes to the [Guide] section.
// The other database is only written to disk here; a test that wants it has to add it to the file
// list and open it.
struct BookmarkTest : FeatureTest {
  std::string guide, other;
  void SetUp() override {
    FeatureTest::SetUp();
    const std::string d = dir("d");
    guide = writeDb(d, "guide.tmb", "Guide");
    other = writeDb(d, "other.tmb", "Other");
    ASSERT_EQ(databaseOpen(view_, f_, kern_, config_, heap_, ui_, guide.c_str()), 0);
  }
  std::string itemText(int n) {
    const MenuItem* item = menuFind(ui_, menuBookmarkFirst + n - 1);
    return item != nullptr && item->text != nullptr ? item->text : "<none>";
  }
  bool itemEnabled(int n) { return !menuIsDisabled(ui_, menuBookmarkFirst + n - 1); }
};

TEST_F(BookmarkTest, LabelIsCutToTwentySevenWithThreeDots) {
  char label[kBookmarkLabelMax + 1];
  // The title has 30 characters and the prefix " &3 " takes 4, which makes 34. What is kept is the
  // prefix, 20 characters of the title and three dots: 4 + 20 + 3 = 27.
  bookmarkMakeLabel(label, 3, "A title of thirty characters!!");
  EXPECT_STREQ(label, " &3 A title of thirty ch...");
  EXPECT_EQ(std::string(label).size(), 27u);
  bookmarkMakeLabel(label, 9, "Short");
  EXPECT_STREQ(label, " &9 Short");
}

TEST_F(BookmarkTest, PlaceWritesTheDatabasesSectionAndFillsTheMenuItem) {
  EXPECT_EQ(itemText(2), kBookmarkUnused);
  EXPECT_FALSE(itemEnabled(2));
  ASSERT_EQ(bookmarkPlace(f_.bookmarks, f_.current, config_, heap_, ui_, 2, 12, 4, "Using the keys"), 0);
  EXPECT_EQ(itemText(2), " &2 Using the keys");
  EXPECT_TRUE(itemEnabled(2));
  // The menu item's command becomes the bookmark's code, here 12, while the line, 4, is kept in
  // the slot alone.
  EXPECT_EQ(menuItemCmd(ui_, menuBookmarkFirst + 1), 12);
  EXPECT_TRUE(bookmarkIsSet(f_.bookmarks, 2));
  EXPECT_EQ(bookmarkCode(f_.bookmarks, 2), 12);
  EXPECT_EQ(bookmarkLine(f_.bookmarks, 2), 4);

  // The file did not exist: it is created with the bookmark in it.
  IniFile ini;
  ASSERT_EQ(iniOpen(ini, ini_.c_str()), 0);
  char value[80] = "";
  iniGetString(ini, "Guide", "bkmk2", "", value, 70);
  iniClose(ini);
  EXPECT_STREQ(value, "12,4,Using the keys");

  // A cut label stores its cut title.
  ASSERT_EQ(bookmarkPlace(f_.bookmarks, f_.current, config_, heap_, ui_, 5, -8, 0, "A title of thirty characters!!"), 0);
  // The prefix " &5 " is not stored, only the 23 characters behind it. Putting the prefix back on
  // loading gives the same 27 characters.
  EXPECT_NE(readFile(ini_).find("bkmk5=-8,0,A title of thirty ch..."), std::string::npos);
}

// The save messages shown, as the configuration's save reporter gets them.
void keepSaveMessage(void* context, CfgSaveMsg, const char* text, int) {
  // The context is the pointer given to cfgSetSaveReporter, so it has to be registered with a
  // vector of strings that is still alive when a save reports.
  static_cast<std::vector<std::string>*>(context)->push_back(text);
}

TEST_F(BookmarkTest, AFailedSaveIsShownAsSaveSetupShowsIt) {
  std::vector<std::string> shown;
  cfgSetSaveReporter(config_, keepSaveMessage, &shown);
  // The folder of the configuration file may not exist yet, and create_directory below makes only
  // the last level of a path.
  std::filesystem::create_directories(ini_.substr(0, ini_.rfind('/')));
  // A directory where TAMBO.INI should be.
  std::filesystem::create_directory(ini_);
  // The result is 0 although the save fails: it tells of the slot, and the failed save is told
  // through the reporter only.
  ASSERT_EQ(bookmarkPlace(f_.bookmarks, f_.current, config_, heap_, ui_, 1, 3, 0, "First"), 0);
  EXPECT_EQ(shown, std::vector<std::string>{"Unable to open configuration file."});
  EXPECT_TRUE(bookmarkIsSet(f_.bookmarks, 1));  // the slot is placed all the same
  std::filesystem::remove(ini_);

  // A read-only TAMBO.INI (the owner's permissions do not bind root).
  if (geteuid() != 0) {
    shown.clear();
    writeFile(ini_, "[Guide]\r\n");
    std::filesystem::permissions(ini_, std::filesystem::perms::owner_read);
    ASSERT_EQ(bookmarkPlace(f_.bookmarks, f_.current, config_, heap_, ui_, 2, 3, 0, "Second"), 0);
    EXPECT_EQ(shown, std::vector<std::string>{"Unable to open configuration file."});
    // Removing a file needs write permission on its folder, not on the file, so the read-only mode
    // does not stop this.
    std::filesystem::remove(ini_);
  }

  // A file too large for the engine says so.
  shown.clear();
  // The section line adds 9 bytes to the filler, so the file is 9 bytes over kIniMaxFileSize.
  writeFile(ini_, "[Guide]\r\n" + std::string(kIniMaxFileSize, ';'));
  ASSERT_EQ(bookmarkPlace(f_.bookmarks, f_.current, config_, heap_, ui_, 3, 3, 0, "Third"), 0);
  EXPECT_EQ(shown, std::vector<std::string>{"Configuration file too large (1 MB or more)."});

  // A save that goes through shows nothing.
  shown.clear();
  writeFile(ini_, "[Guide]\r\n");
  ASSERT_EQ(bookmarkPlace(f_.bookmarks, f_.current, config_, heap_, ui_, 4, 3, 0, "Fourth"), 0);
  EXPECT_TRUE(shown.empty());
  EXPECT_NE(readFile(ini_).find("bkmk4=3,0,Fourth"), std::string::npos);
  // The reporter points at the local vector, while config_ belongs to the fixture, so it is taken
  // off before the vector goes away.
  cfgSetSaveReporter(config_, nullptr);
}

TEST_F(BookmarkTest, ConfigurationFormRoundTripsThroughClearAndLoad) {
  ASSERT_EQ(bookmarkPlace(f_.bookmarks, f_.current, config_, heap_, ui_, 1, 3, 17, "First"), 0);
  ASSERT_EQ(bookmarkPlace(f_.bookmarks, f_.current, config_, heap_, ui_, 9, -7, 0, "Index"), 0);
  ASSERT_EQ(bookmarkPlace(f_.bookmarks, f_.current, config_, heap_, ui_, 1, 4, 2, "First again"), 0);  // replaces slot 1
  // Clearing empties the slots and resets the menu items but leaves the file alone, which is why
  // the load below can bring the bookmarks back.
  bookmarksClear(f_.bookmarks, heap_, ui_);
  for (int n = 1; n <= kBookmarkSlots; ++n) {
    EXPECT_FALSE(bookmarkIsSet(f_.bookmarks, n));
    EXPECT_EQ(itemText(n), kBookmarkUnused);
    EXPECT_FALSE(itemEnabled(n));
  }
  bookmarksLoad(f_.bookmarks, f_.current, config_, heap_, ui_);
  EXPECT_EQ(bookmarkCode(f_.bookmarks, 1), 4);
  EXPECT_EQ(bookmarkLine(f_.bookmarks, 1), 2);
  EXPECT_STREQ(bookmarkLabel(f_.bookmarks, 1), " &1 First again");
  EXPECT_EQ(bookmarkCode(f_.bookmarks, 9), -7);
  EXPECT_EQ(itemText(9), " &9 Index");
  EXPECT_TRUE(itemEnabled(9));
  EXPECT_FALSE(bookmarkIsSet(f_.bookmarks, 5));
}

TEST_F(BookmarkTest, ValuesThatDoNotReadAsABookmarkLeaveTheSlotEmpty) {
  struct Case {
    const char* value;
    bool set;
    int code, line;
    const char* label;
  };
  // Spaces around the numbers and before the title are skipped, but both separators must be commas
  // and both numbers must be there. "12,4" fails for want of the second comma, "12,,Keys" for its
  // empty line number, and 99999 is refused as a code although it is all digits.
  const Case cases[] = {
      {"12,4,Keys", true, 12, 4, " &1 Keys"},
      {"12 , 4 ,   Keys", true, 12, 4, " &1 Keys"},
      {"  12,  4,Keys", true, 12, 4, " &1 Keys"},
      {"-8,0,Home", true, -8, 0, " &1 Home"},
      {"12;4,Keys", false, 0, 0, ""},
      {"12,4;Keys", false, 0, 0, ""},
      {"12,4", false, 0, 0, ""},
      {"x,4,Keys", false, 0, 0, ""},
      {"12,,Keys", false, 0, 0, ""},
      {"99999,0,Big", false, 0, 0, ""},
      {"", false, 0, 0, ""},
  };
  std::filesystem::create_directories(ini_.substr(0, ini_.rfind('/')));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    writeFile(ini_, std::string("[Guide]\nbkmk1=") + c.value + "\n");
    // Without the clear, a bookmark left by the case before could pass for the result of this one.
    bookmarksClear(f_.bookmarks, heap_, ui_);
    bookmarksLoad(f_.bookmarks, f_.current, config_, heap_, ui_);
    EXPECT_EQ(bookmarkIsSet(f_.bookmarks, 1), c.set);
    EXPECT_EQ(bookmarkCode(f_.bookmarks, 1), c.code);
    EXPECT_EQ(bookmarkLine(f_.bookmarks, 1), c.line);
    EXPECT_STREQ(bookmarkLabel(f_.bookmarks, 1), c.label);
    EXPECT_EQ(itemEnabled(1), c.set);
  }
}

TEST_F(BookmarkTest, SlotsOfOneDatabaseDoNotAppearInAnother) {
  ASSERT_EQ(bookmarkPlace(f_.bookmarks, f_.current, config_, heap_, ui_, 3, 1, 0, "Guide page 1"), 0);
  // SetUp opened Guide directly, so it is listed here too, to be opened again later. fileListAdd
  // returns the entry's index, and 0 and 1 are what fileOpenEntry is given below.
  ASSERT_EQ(fileListAdd(f_.fileList, heap_, "Guide", guide.c_str(), 1000, fileKindDatabase), 0);
  ASSERT_EQ(fileListAdd(f_.fileList, heap_, "Other", other.c_str(), 1000, fileKindDatabase), 1);
  ASSERT_EQ(fileOpenEntry(view_, f_, kern_, config_, heap_, ui_, 1), 0);
  EXPECT_FALSE(bookmarkIsSet(f_.bookmarks, 3));
  EXPECT_EQ(itemText(3), kBookmarkUnused);
  ASSERT_EQ(bookmarkPlace(f_.bookmarks, f_.current, config_, heap_, ui_, 4, 2, 0, "Other page 2"), 0);
  ASSERT_EQ(fileOpenEntry(view_, f_, kern_, config_, heap_, ui_, 0), 0);
  // Slot 3 was emptied when Other was opened. It returns because placing it had saved it under
  // [Guide], and slot 4 stays behind under [Other].
  EXPECT_TRUE(bookmarkIsSet(f_.bookmarks, 3));
  EXPECT_FALSE(bookmarkIsSet(f_.bookmarks, 4));
  const std::string text = readFile(ini_);
  EXPECT_NE(text.find("[Other]"), std::string::npos);
  EXPECT_NE(text.find("bkmk4=2,0,Other page 2"), std::string::npos);
}

TEST_F(BookmarkTest, SetRefusesBadSlotsAndMissingMemory) {
  EXPECT_EQ(bookmarkSet(f_.bookmarks, heap_, ui_, 0, 1, 0, "x"), bookmarkBadSlot);
  EXPECT_EQ(bookmarkSet(f_.bookmarks, heap_, ui_, -3, 1, 0, "x"), bookmarkBadSlot);
  EXPECT_EQ(bookmarkSet(f_.bookmarks, heap_, ui_, 10, 1, 0, "x"), bookmarkBadSlot);
  EXPECT_EQ(bookmarkPlace(f_.bookmarks, f_.current, config_, heap_, ui_, 0, 1, 0, "x"), bookmarkBadSlot);
  // bookmarkSet takes the finished label, prefix included, whereas bookmarkPlace makes the label
  // from a bare title.
  ASSERT_EQ(bookmarkSet(f_.bookmarks, heap_, ui_, 6, 5, 1, " &6 Kept"), 0);

  {
    // While the hog lives, the heap must have no room for the new label, whose 29 characters are
    // also too many for the block that holds the 8 of " &6 Kept".
    ftest::HeapHog hog(heap_);
    EXPECT_EQ(bookmarkSet(f_.bookmarks, heap_, ui_, 6, 7, 0, " &6 A label that does not fit"),
              bookmarkNoMemory);
  }
  // A set that fails must change nothing: neither the new code 7 nor the new label may have
  // replaced the old ones.
  EXPECT_EQ(bookmarkCode(f_.bookmarks, 6), 5);
  EXPECT_STREQ(bookmarkLabel(f_.bookmarks, 6), " &6 Kept");
}

TEST_F(BookmarkTest, MenuItemsMapToSlots) {
  const struct {
    // The slot is the item less 0x0602, so 0x0607 gives 5 and 0x060B gives 9. The items just
    // outside that run, 0x0602 and 0x060C, and one from another group give 0, which is no slot.
    int item, slot;
  } cases[] = {{0x0603, 1}, {0x0607, 5}, {0x060B, 9}, {0x0602, 0}, {0x060C, 0}, {0x0701, 0}};
  for (const auto& c : cases) EXPECT_EQ(bookmarkOfItem(c.item), c.slot) << c.item;
}

}  // namespace
