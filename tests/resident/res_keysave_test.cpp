// The file in which a copy keeps the bindings it replaced: written and read
// back whole, and anything that is not such a file read as no records.
#include "resident/res_keysave.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

// Checks the text format that keeps replaced key bindings, first in memory and then on disk.
// Records are encoded, decoded and compared field by field, and one exact text pins the layout.
// Damaged texts must then give failure and an empty list. The last test takes a real path in a
// scratch directory from absent, to written, to deleted by writing no records.
TEST(ResKeySave, RecordsOfAnyBytesReadBackWhole) {
  const std::vector<ResKeptBinding> records = {
      {"/tmp/tmux-1000/default", "M-h", "bind-key -T root M-h display-message \"a:b\n\"", "ours 1"},
      {"/tmp/other sock", "M-L", "", "12:34"},
  };
  std::vector<ResKeptBinding> back;
  ASSERT_TRUE(resKeysDecode(resKeysEncode(records), &back));
  ASSERT_EQ(back.size(), 2u);
  for (std::size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].socket, records[i].socket);
    EXPECT_EQ(back[i].name, records[i].name);
    EXPECT_EQ(back[i].before, records[i].before);
    EXPECT_EQ(back[i].ours, records[i].ours);
  }
  // Each field is its byte count, a colon and the bytes: "s" becomes 1:s and the empty earlier
  // binding 0:. The counts let the quotes, colon and line end in the first record above pass
  // unescaped.
  EXPECT_EQ(resKeysEncode({{"s", "k", "", "o"}}), "TmbKeys1\n1:s1:k0:1:o\n");
}

TEST(ResKeySave, WhatIsNotAWholeFileIsNoRecords) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"another mark", "TmbKeys2\n1:s1:k0:1:o\n"},
      {"cut in a field", "TmbKeys1\n1:s1:k0:5:o\n"},
      {"no line end", "TmbKeys1\n1:s1:k0:1:o"},
      {"three fields", "TmbKeys1\n1:s1:k0:\n"},
      {"no length", "TmbKeys1\n:s1:k0:1:o\n"},
      {"a length too large", "TmbKeys1\n99999999:s1:k0:1:o\n"},
      {"a whole record then rubbish", "TmbKeys1\n1:s1:k0:1:o\nx"},
  };
  for (const auto& c : cases) {
    // Starts filled, so that a decoder that fails without clearing its output is caught.
    std::vector<ResKeptBinding> out{{"left", "over", "", ""}};
    EXPECT_FALSE(resKeysDecode(c.text, &out)) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }
  std::vector<ResKeptBinding> none;
  // The mark alone is a valid file of zero records; only the true result tells it from a damaged
  // one.
  EXPECT_TRUE(resKeysDecode("TmbKeys1\n", &none));
  EXPECT_TRUE(none.empty());
}

TEST(ResKeySave, TheFileIsPrivateAndGoesWithItsLastRecord) {
  tsupport::ScratchDir dir("tkeys");
  ASSERT_TRUE(dir.ok());
  const std::string path = resKeysPath(dir.dir());
  EXPECT_TRUE(resKeysRead(path).empty());  // none yet
  ASSERT_EQ(resKeysWrite(path, {{"s", "M-h", "mine", "ours"}}), 0);
  const auto perms = std::filesystem::status(path).permissions();
  // Only the group and other bits are compared; the owner's are left out.
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  const std::vector<ResKeptBinding> back = resKeysRead(path);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].before, "mine");
  ASSERT_EQ(resKeysWrite(path, {}), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
