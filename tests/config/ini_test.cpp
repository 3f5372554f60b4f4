// The configuration file engine: syntax, reads, changes and write-back.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>

#include "cfgtest.h"
#include "config/ini.h"
#include "dos/fault.h"
#include "support/bound_user.h"

using cfgtest::readFile;
using cfgtest::writeFile;

namespace {

class IniTest : public cfgtest::ScratchTest {
 protected:
  void TearDown() override {
    if (iniIsOpen(ini_)) iniClose(ini_);
    ScratchTest::TearDown();
  }

  // Opens a file holding text.
  void open(const std::string& text) {
    writeFile(path(), text);
    ASSERT_EQ(iniOpen(ini_, path().c_str()), 0);
  }

  // The value read, or "<none>" when the section or key is missing.
  std::string get(const char* section, const char* key, int maxChars = 255) {
    char out[300] = "<none>";
    iniGetString(ini_, section, key, nullptr, out, maxChars);
    return out;
  }

  // Applies changes and returns the file's bytes after the close.
  template <typename F>
  std::string afterClose(F changes) {
    changes();
    EXPECT_EQ(iniClose(ini_), 0);
    return readFile(path());
  }

  IniFile ini_;
};

// ---- reading ----------------------------------------------------------------

struct ReadCase {
  const char* name;
  const char* text;
  const char* section;
  const char* key;
  const char* expected;  // "<none>" when not found
};

const ReadCase kReads[] = {
    {"section name folds case", "[Viewer Global]\r\nk=1\r\n", "viewer global", "K", "1"},
    {"blank after bracket", "[ Viewer Global]\r\nk=1\r\n", "Viewer Global", "k", "<none>"},
    {"blank before bracket", " [Viewer Global]\r\nk=1\r\n", "Viewer Global", "k", "<none>"},
    {"text after header ignored", "[S] any text\r\nk=1\r\n", "S", "k", "1"},
    {"section must match whole", "[colorsX]\r\nk=1\r\n", "colors", "k", "<none>"},
    {"key must match whole", "[S]\r\nprnNameX=1\r\n", "S", "prnName", "<none>"},
    {"spaces around =", "[S]\r\nprnLines = 66\r\n", "S", "prnLines", "66"},
    {"trailing spaces kept", "[S]\r\nk=ab  \r\n", "S", "k", "ab  "},
    {"empty value", "[S]\r\nk=\r\n", "S", "k", ""},
    {"last line without end", "[S]\r\nk=last", "S", "k", "last"},
    {"key before first header", "k=0\r\n[S]\r\nj=1\r\n", "S", "k", "<none>"},
    {"first key wins", "[S]\r\nk=1\r\nk=2\r\n", "S", "k", "1"},
    {"first section wins", "[S]\r\na=1\r\n[S]\r\nk=2\r\n", "S", "k", "<none>"},
    {"section ends at next header", "[S]\r\n[T]\r\nk=1\r\n", "S", "k", "<none>"},
    {"semicolon comment", "[S]\r\n;k=1\r\nk=2\r\n", "S", "k", "2"},
    {"rem is a comment", "[S]\r\nremark=1\r\n", "S", "remark", "<none>"},
    {"REM any case", "[S]\r\nReMote=1\r\n", "S", "ReMote", "<none>"},
    {"commented header is no header", ";[S]\r\nk=1\r\n", "S", "k", "<none>"},
    {"LF line ends", "[S]\na=1\nk=two\nz=3\n", "S", "k", "two"},
    {"LF file, first key", "[S]\nk=one\n", "S", "k", "one"},
    {"CR alone ends a value", "[S]\r\nk=v\rw\r\n", "S", "k", "v"},
    {"high bytes kept", "[S]\r\nk=\xb3\xc4\r\n", "S", "k", "\xb3\xc4"},
};

class IniReadTest : public IniTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(IniReadTest, FindsWhatTheSyntaxSays) {
  const ReadCase& c = GetParam();
  open(c.text);
  EXPECT_EQ(get(c.section, c.key), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Syntax, IniReadTest, ::testing::ValuesIn(kReads),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST_F(IniTest, GetStringDefaultsAndCuts) {
  open("[S]\r\nlong=abcdefgh\r\n");
  char out[16] = "kept";
  EXPECT_EQ(iniGetString(ini_, "S", "missing", nullptr, out, 10), 0);
  EXPECT_STREQ(out, "kept");  // null default leaves the output alone
  EXPECT_EQ(iniGetString(ini_, "Nope", "long", "default text", out, 7), 7);
  EXPECT_STREQ(out, "default");
  EXPECT_EQ(iniGetString(ini_, "S", "long", "x", out, 3), 3);
  EXPECT_STREQ(out, "abc");
}

TEST_F(IniTest, GetIntReadsNumbers) {
  open("[S]\r\na = 66\r\nb=\r\nc=abc\r\nd=0x1F\r\ne=12345678\r\n");
  EXPECT_EQ(iniGetInt(ini_, "S", "a", 9), 66);
  EXPECT_EQ(iniGetInt(ini_, "S", "b", 60), 60);  // empty: the default
  EXPECT_EQ(iniGetInt(ini_, "S", "c", 60), 0);   // not a number
  EXPECT_EQ(iniGetInt(ini_, "S", "d", 0), 31);
  EXPECT_EQ(iniGetInt(ini_, "S", "e", 0), 1234567 % 65536);  // 7 characters read
  EXPECT_EQ(iniGetInt(ini_, "S", "missing", 60), 60);
  EXPECT_EQ(iniGetInt(ini_, "Missing", "a", 65535), 65535);
}

// ---- changing ---------------------------------------------------------------

struct PutCase {
  const char* name;
  const char* before;
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

const PutCase kPuts[] = {
    {"new key on top of section", "[S]\r\na=1\r\n", "S", "k", "v", "[S]\r\nk=v\r\na=1\r\n"},
    {"replaced key moves to top", "[S]\r\na=1\r\nk = old\r\nb=2\r\n", "S", "K", "new",
     "[S]\r\nK=new\r\na=1\r\nb=2\r\n"},
    {"below comments under header", "[S]\r\n; note\r\nrem too\r\na=1\r\n", "S", "k", "v",
     "[S]\r\n; note\r\nrem too\r\nk=v\r\na=1\r\n"},
    {"new section after complete line", "[A]\r\na=1\r\n", "S", "k", "v",
     "[A]\r\na=1\r\n\r\n[S]\r\nk=v\r\n"},
    {"new section after open last line", "[A]\r\na=1", "S", "k", "v",
     "[A]\r\na=1\r\n[S]\r\nk=v\r\n"},
    {"empty file", "", "S", "k", "v", "\r\n[S]\r\nk=v\r\n"},
    {"header as open last line", "[S]", "S", "k", "v", "[S]\r\nk=v\r\n"},
    {"LF file keeps LF", "[S]\na=1\n", "S", "k", "v", "[S]\nk=v\na=1\n"},
    {"LF file new section", "[A]\na=1\n", "S", "k", "v", "[A]\na=1\n\n[S]\nk=v\n"},
    {"later duplicate untouched", "[S]\r\nk=1\r\n[S]\r\nk=2\r\n", "S", "k", "3",
     "[S]\r\nk=3\r\n[S]\r\nk=2\r\n"},
    {"empty section before another", "[S]\r\n[T]\r\nk=1\r\n", "S", "k", "v",
     "[S]\r\nk=v\r\n[T]\r\nk=1\r\n"},
    {"dropped Ctrl-Z", "[S]\r\na=1\r\n\x1a", "S", "k", "v", "[S]\r\nk=v\r\na=1\r\n"},
};

class IniPutTest : public IniTest, public ::testing::WithParamInterface<PutCase> {};

TEST_P(IniPutTest, WritesTheExpectedText) {
  const PutCase& c = GetParam();
  open(c.before);
  EXPECT_EQ(afterClose([&] { EXPECT_EQ(iniPutString(ini_, c.section, c.key, c.value), 0); }),
            c.after);
}

INSTANTIATE_TEST_SUITE_P(Changes, IniPutTest, ::testing::ValuesIn(kPuts),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST_F(IniTest, LineEndsInNamesAndValuesCannotMakeLinesOfTheirOwn) {
  open("[S]\r\na=1\r\n");
  EXPECT_EQ(afterClose([&] {
              EXPECT_EQ(iniPutString(ini_, "S", "path", "/docs/x\n[S]\r\na=evil"), 0);
              EXPECT_EQ(iniPutString(ini_, "S", "k=v", "1"), 5);
              EXPECT_EQ(iniPutString(ini_, "S", "k\n", "1"), 5);
              EXPECT_EQ(iniPutString(ini_, "S", "", "1"), 5);
              EXPECT_EQ(iniPutString(ini_, "S]x", "k", "1"), 5);
              EXPECT_EQ(iniPutString(ini_, "S\r\n[T", "k", "1"), 5);
            }),
            "[S]\r\npath=/docs/x\r\na=1\r\n");
}

TEST_F(IniTest, WritingTwiceLeavesOneLine) {
  open("[Viewer Global]\r\nprnLines=66\r\nprnName=PRN\r\n");
  EXPECT_EQ(afterClose([&] {
              EXPECT_EQ(iniPutInt(ini_, "Viewer Global", "prnLines", 50), 0);
              EXPECT_EQ(iniPutInt(ini_, "Viewer Global", "prnLines", 40), 0);
            }),
            "[Viewer Global]\r\nprnLines=40\r\nprnName=PRN\r\n");
}

TEST_F(IniTest, KeysStandInReverseOrderOfWriting) {
  open("");
  EXPECT_EQ(afterClose([&] {
              iniPutString(ini_, "S", "a", "1");
              iniPutString(ini_, "S", "b", "2");
              iniPutString(ini_, "S", "c", "3");
            }),
            "\r\n[S]\r\nc=3\r\nb=2\r\na=1\r\n");
}

TEST_F(IniTest, DeleteKeyRemovesFirstMatchOnly) {
  open("[S]\r\na=1\r\nk=1\r\nk=2\r\n[T]\r\nk=3");
  EXPECT_EQ(afterClose([&] {
              iniDeleteKey(ini_, "S", "k");
              iniDeleteKey(ini_, "T", "k");       // last line without its end
              iniDeleteKey(ini_, "S", "absent");  // nothing to do
              iniDeleteKey(ini_, "Absent", "a");
            }),
            "[S]\r\na=1\r\nk=2\r\n[T]\r\n");
}

TEST_F(IniTest, RoomIsSharedByAllChangesOfOneOpening) {
  open("[S]\r\n");
  std::string v(491, 'x');  // each line takes 1 + 1 + 491 + 2 = 495 bytes
  EXPECT_EQ(iniPutString(ini_, "S", "a", v.c_str()), 0);
  EXPECT_EQ(iniPutString(ini_, "S", "b", v.c_str()), 0);
  EXPECT_EQ(iniPutString(ini_, "S", "c", "1234567890"), 4);  // 14 needed, 10 left
  EXPECT_EQ(iniPutString(ini_, "S", "c", "123456"), 0);      // exactly 10
  EXPECT_EQ(iniPutString(ini_, "New", "k", "v"), 4);         // section does not fit
  EXPECT_EQ(iniClose(ini_), 0);
  std::string text = readFile(path());
  EXPECT_EQ(text.size(), 5u + 1000u);
  EXPECT_EQ(text.find("[New]"), std::string::npos);
}

TEST_F(IniTest, FailedReplaceKeepsTheOldLine) {
  open("[S]\r\nk=old\r\na=1\r\n");
  std::string big(1010, 'y');  // the old 7 bytes plus 1000 are not enough
  EXPECT_EQ(iniPutString(ini_, "S", "k", big.c_str()), 4);
  EXPECT_EQ(get("S", "k"), "old");
  EXPECT_EQ(iniClose(ini_), 0);
  EXPECT_EQ(readFile(path()), "[S]\r\nk=old\r\na=1\r\n");
}

// ---- opening and closing ------------------------------------------------------

TEST_F(IniTest, OpenFailuresGive5) {
  EXPECT_EQ(iniOpen(ini_, path("missing.ini").c_str()), 5);
  EXPECT_FALSE(iniIsOpen(ini_));

  writeFile(path("ro.ini"), "[S]\r\n");
  chmod(path("ro.ini").c_str(), 0444);
  if (geteuid() != 0) {
    EXPECT_EQ(iniOpen(ini_, path("ro.ini").c_str()), 5);
  }
  EXPECT_FALSE(iniIsOpen(ini_));

  writeFile(path(), "[S]\r\nk=1\r\n");
  {
    DosFaultScope faults;
    dosFaultInject(DosOp::Read, EBADF);
    EXPECT_EQ(iniOpen(ini_, path().c_str()), 5);
    EXPECT_FALSE(iniIsOpen(ini_));
  }
  EXPECT_EQ(iniClose(ini_), 5);  // nothing open
  ASSERT_EQ(iniOpen(ini_, path().c_str()), 0);
  EXPECT_EQ(iniOpen(ini_, path().c_str()), 5);  // one file at a time
  EXPECT_EQ(get("S", "k"), "1");
}

TEST_F(IniTest, FileLargerThanTheWorkingHeapLoadsAndSaves) {
  // The buffer is not the working heap's: a file larger than the whole heap
  // loads, changes and saves without a report.
  std::string text = "[S]\r\n" + std::string(kHeapSize, ';') + "\r\n";
  writeFile(path(), text);
  ASSERT_EQ(iniOpen(ini_, path().c_str()), 0);
  EXPECT_EQ(iniPutString(ini_, "S", "k", "v"), 0);
  EXPECT_EQ(iniClose(ini_), 0);
  EXPECT_TRUE(readFile(path()) == text + "k=v\r\n");  // behind the comment line
  EXPECT_EQ(reports_, 0);
}

class IniLargeTest : public cfgtest::ScratchTest {
 protected:
  IniLargeTest() : ScratchTest(200000) {}
  void TearDown() override {
    if (iniIsOpen(ini_)) iniClose(ini_);
    ScratchTest::TearDown();
  }

  IniFile ini_;
};

TEST_F(IniLargeTest, FilesOfTheLimitAreRefused) {
  // Every file below the limit loads, the largest one included.
  std::string text = "[S]\r\nk=1\r\n";
  text.resize(kIniMaxFileSize - 1, ';');
  writeFile(path(), text);
  ASSERT_EQ(iniOpen(ini_, path().c_str()), 0);
  char out[8];
  EXPECT_EQ(iniGetString(ini_, "S", "k", nullptr, out, 7), 1);
  EXPECT_EQ(iniClose(ini_), 0);

  text.resize(kIniMaxFileSize, ';');
  writeFile(path(), text);
  EXPECT_EQ(iniOpen(ini_, path().c_str()), 6);  // too large, refused before any allocation
  EXPECT_FALSE(iniIsOpen(ini_));
  EXPECT_EQ(iniOpenToRead(ini_, path().c_str()), 6);
  EXPECT_FALSE(iniIsOpen(ini_));
  EXPECT_EQ(reports_, 0);
}

// Files of 64 KiB and more, which the viewer's own sections for many
// manuals reach, load, read and save like small ones.
TEST_F(IniLargeTest, FilesOf64KiBAndMoreLoadAndSave) {
  std::string text;
  for (int i = 0; text.size() < 300000; ++i)
    text += "[Manual " + std::to_string(i) + "]\r\ncolors=0x17,0x1E,0x70\r\nwindow=0,0,25,80\r\n";
  text += "[Viewer Global]\r\nmanRunCommands=never\r\n";
  ASSERT_GE(text.size(), 65536u);
  writeFile(path(), text);
  ASSERT_EQ(iniOpen(ini_, path().c_str()), 0);
  char out[16];
  EXPECT_EQ(iniGetString(ini_, "Viewer Global", "manRunCommands", nullptr, out, 15), 5);
  EXPECT_STREQ(out, "never");
  EXPECT_EQ(iniPutString(ini_, "Manual 3", "window", "1,1,20,70"), 0);
  EXPECT_EQ(iniClose(ini_), 0);
  const std::string saved = readFile(path());
  EXPECT_NE(saved.find("[Manual 3]\r\nwindow=1,1,20,70\r\ncolors=0x17,0x1E,0x70\r\n[Manual 4]"), std::string::npos);
  EXPECT_NE(saved.find("[Viewer Global]\r\nmanRunCommands=never\r\n"), std::string::npos);
  EXPECT_EQ(reports_, 0);
}

// A file that cannot be written is read all the same when opened to read;
// only writing it back fails, and it stays as it was. Opened to be
// written, it is refused as before.
TEST_F(IniTest, AReadOnlyFileIsReadAndOnlyItsSaveFails) {
  tsupport::runBoundByPermissions(dir_, [&] {
    const std::string text = "[Viewer Global]\r\nmanRunCommands=never\r\n";
    writeFile(path(), text);
    chmod(path().c_str(), 0444);
    EXPECT_EQ(iniOpen(ini_, path().c_str()), 5);
    EXPECT_FALSE(iniIsOpen(ini_));
    ASSERT_EQ(iniOpenToRead(ini_, path().c_str()), 0);
    EXPECT_EQ(get("Viewer Global", "manRunCommands"), "never");
    EXPECT_EQ(iniPutString(ini_, "Viewer Global", "prnLines", "66"), 0);
    EXPECT_EQ(iniClose(ini_), 5);
    EXPECT_FALSE(iniIsOpen(ini_));
    EXPECT_EQ(readFile(path()), text);
    EXPECT_EQ(listing(), std::vector<std::string>{"TAMBO.INI"});
    // Unchanged, the close is clean.
    ASSERT_EQ(iniOpenToRead(ini_, path().c_str()), 0);
    EXPECT_EQ(iniClose(ini_), 0);
    // A writable file opened to read is not written back either.
    chmod(path().c_str(), 0644);
    ASSERT_EQ(iniOpenToRead(ini_, path().c_str()), 0);
    EXPECT_EQ(iniPutString(ini_, "Viewer Global", "prnLines", "66"), 0);
    EXPECT_EQ(iniClose(ini_), 5);
    EXPECT_EQ(readFile(path()), text);
  });
}

TEST_F(IniTest, UnchangedFileIsNeverRewritten) {
  const std::string text = "[S]\r\nk=1\r\n\x1a";
  writeFile(path(), text);
  struct stat before {};
  stat(path().c_str(), &before);
  DosFaultScope faults;
  ASSERT_EQ(iniOpen(ini_, path().c_str()), 0);
  iniDeleteKey(ini_, "S", "absent");
  EXPECT_EQ(get("S", "k"), "1");
  EXPECT_EQ(iniClose(ini_), 0);
  struct stat after {};
  stat(path().c_str(), &after);
  EXPECT_EQ(readFile(path()), text);  // the Ctrl-Z stays
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(dosFaultCalls(DosOp::Create), 0);
  EXPECT_EQ(dosFaultCalls(DosOp::Write), 0);
}

// A hand-written file: odd spacing, comments, blank lines, tabs, a line before
// the first header, duplicates, high bytes and a last line without its end.
// Changing one key must leave every other byte as it was.
TEST_F(IniTest, RoundTripKeepsEveryUntouchedByte) {
  const std::string head =
      "; TAMBO settings, edited by hand\r\n"
      "stray=before any section\r\n"
      "\r\n"
      "[Viewer Global] main section\r\n"
      "REM the printer\r\n";
  const std::string oldLine = "prnName   =  LPT1  \r\n";
  const std::string rest =
      "\tindented=1\r\n"
      "prnLines=66\r\n"
      "prnLines=99\r\n"
      "colors=1f,1e,,\r\n"
      "\r\n"
      "[Manual \xb0\xb1]\r\n"
      "window=0,0,12,80\r\n"
      "[Viewer Global]\r\n"
      "prnLines=1\r\n"
      "bkmk1=12,3";
  writeFile(path(), head + oldLine + rest);
  ASSERT_EQ(iniOpen(ini_, path().c_str()), 0);
  EXPECT_EQ(get("Viewer Global", "prnName"), "LPT1  ");
  EXPECT_EQ(get("viewer global", "prnLines"), "66");
  EXPECT_EQ(get("Manual \xb0\xb1", "window"), "0,0,12,80");
  ASSERT_EQ(iniPutInt(ini_, "Viewer Global", "prnName", 7), 0);
  ASSERT_EQ(iniClose(ini_), 0);
  EXPECT_EQ(readFile(path()), head + "prnName=7\r\n" + rest);
}

TEST_F(IniTest, WriteBackKeepsPermissions) {
  // 0664 is wider than the usual creation mask lets a new file be.
  for (unsigned mode : {0600u, 0640u, 0664u}) {
    SCOPED_TRACE(mode);
    writeFile(path(), "[S]\r\n");
    chmod(path().c_str(), mode);
    ASSERT_EQ(iniOpen(ini_, path().c_str()), 0);
    iniPutString(ini_, "S", "k", "v");
    ASSERT_EQ(iniClose(ini_), 0);
    EXPECT_EQ(cfgtest::modeOf(path()), mode);
    EXPECT_EQ(readFile(path()), "[S]\r\nk=v\r\n");
    EXPECT_EQ(listing(), std::vector<std::string>{"TAMBO.INI"});
  }
}

// Every step of the write-back fails once in turn; each time the old file
// must be whole, no temporary file may be left and the result must be 5.
struct WriteStep {
  const char* name;
  DosOp op;
  int skip;  // successful calls of op before the one that fails
};

const WriteStep kSteps[] = {
    {"close of the loaded file", DosOp::Close, 0},
    {"create of the temporary file", DosOp::Create, 0},
    {"permissions of the temporary file", DosOp::SetMode, 0},
    {"write", DosOp::Write, 0},
    {"flush to disk", DosOp::Commit, 0},
    {"close of the temporary file", DosOp::Close, 1},
    {"rename over the file", DosOp::Rename, 0},
};

TEST_F(IniTest, FailureAtEachWriteBackStepKeepsTheOldFile) {
  const std::string original = "[S]\r\nk=1\r\n; keep me\r\n";
  for (const WriteStep& step : kSteps) {
    SCOPED_TRACE(step.name);
    writeFile(path(), original);
    ASSERT_EQ(iniOpen(ini_, path().c_str()), 0);
    ASSERT_EQ(iniPutString(ini_, "S", "k", "changed"), 0);
    DosFaultScope faults;
    dosFaultInject(step.op, EIO, 1, step.skip);
    EXPECT_EQ(iniClose(ini_), 5);
    EXPECT_EQ(dosFaultCalls(step.op), step.skip + 1);  // the fault was reached
    EXPECT_FALSE(iniIsOpen(ini_));
    EXPECT_EQ(readFile(path()), original);
    EXPECT_EQ(listing(), std::vector<std::string>{"TAMBO.INI"});
  }
  // With no fault the same change goes through.
  ASSERT_EQ(iniOpen(ini_, path().c_str()), 0);
  ASSERT_EQ(iniPutString(ini_, "S", "k", "changed"), 0);
  EXPECT_EQ(iniClose(ini_), 0);
  EXPECT_EQ(readFile(path()), "[S]\r\nk=changed\r\n; keep me\r\n");
}

TEST_F(IniTest, SaveNeverWritesThroughAPlantedLink) {
  // Another user plants the old temporary name as a link to a file of the
  // saver's, in a shared directory with the sticky bit: the saver cannot
  // remove the link (its deletes fail as there). The save must neither
  // write that file nor change its mode.
  const std::string victim = path("VICTIM");
  writeFile(victim, "precious");
  ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
  writeFile(path(), "[S]\r\n");
  ASSERT_EQ(chmod(path().c_str(), 0640), 0);
  ASSERT_EQ(symlink(victim.c_str(), path("TAMBO.INI.new").c_str()), 0);
  ASSERT_EQ(iniOpen(ini_, path().c_str()), 0);
  ASSERT_EQ(iniPutString(ini_, "S", "k", "v"), 0);
  {
    DosFaultScope faults;
    dosFaultInject(DosOp::Delete, EPERM, 1000);
    EXPECT_EQ(iniClose(ini_), 0);
  }
  EXPECT_EQ(readFile(victim), "precious");
  struct stat st {};
  ASSERT_EQ(stat(victim.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(stat(path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);  // the saved file keeps its mode
  EXPECT_EQ(readFile(path()), "[S]\r\nk=v\r\n");
}

TEST_F(IniTest, ProcessKilledDuringTheWriteLeavesNoTemporaryFile) {
  // The child's save is killed in the middle of writing the new text (its
  // file size limit raises SIGXFSZ); no temporary file may stay behind.
  writeFile(path(), "[S]\r\n");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit none {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    IniFile ini;
    if (iniOpen(ini, path().c_str()) != 0) _exit(2);
    if (iniPutString(ini, "S", "k", std::string(200, 'v').c_str()) != 0) _exit(2);
    struct rlimit small {16, 16};
    setrlimit(RLIMIT_FSIZE, &small);
    iniClose(ini);
    _exit(3);  // not reached: the write is killed
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  EXPECT_EQ(readFile(path()), "[S]\r\n");
  EXPECT_EQ(listing(), std::vector<std::string>{"TAMBO.INI"});
}

TEST_F(IniTest, ASaveRemovesTemporaryFilesThatEarlierSavesLeft) {
  // Where a temporary file must have a name from the start, a killed save
  // leaves it behind; the next save removes it once no save can own it any
  // more (a minute), and leaves a younger one, and other files, alone.
  writeFile(path(), "[S]\r\n");
  const std::string stale = path("TAMBO.INI.new-AbCdEfGh1234");
  const std::string young = path("TAMBO.INI.new-ZyXwVuTs9876");
  const std::string other = path("TAMBO.INI.new-short");
  writeFile(stale, "left by a killed save");
  writeFile(young, "being written");
  writeFile(other, "not ours");
  const timeval old[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
  ASSERT_EQ(utimes(stale.c_str(), old), 0);
  ASSERT_EQ(iniOpen(ini_, path().c_str()), 0);
  ASSERT_EQ(iniPutString(ini_, "S", "k", "v"), 0);
  ASSERT_EQ(iniClose(ini_), 0);
  std::vector<std::string> names = listing();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"TAMBO.INI", "TAMBO.INI.new-ZyXwVuTs9876",
                                             "TAMBO.INI.new-short"}));
}

TEST_F(IniTest, SectionNamesNeverReachAcrossLineEnds) {
  // The fuzz finding: a database name holding "]\r\n" must not read the
  // key of another section, nor of a line of this one.
  open("[A]\r\nx=1\r\n[B]\r\nk=2\r\n");
  EXPECT_EQ(get("A]\r\nx=1\r\n[B", "x"), "<none>");
  EXPECT_EQ(get("A]\r\nx=1\r\n[B", "k"), "<none>");
  EXPECT_EQ(get("A]", "x"), "<none>");
  EXPECT_EQ(get("A\r\nx=1", "x"), "<none>");
  EXPECT_EQ(get("A", "x\r\n[B]\r\nk"), "<none>");
  EXPECT_EQ(get("A", "x=1"), "<none>");
  // What get refuses, put refuses as well; the file's own names still read.
  EXPECT_EQ(iniPutString(ini_, "A]\r\nx=1\r\n[B", "x", "9"), 5);
  EXPECT_EQ(get("A", "x"), "1");
  EXPECT_EQ(get("B", "k"), "2");
}

TEST_F(IniTest, StaleTemporaryFileIsReplaced) {
  writeFile(path(), "[S]\r\n");
  writeFile(path("TAMBO.INI.new"), "stale");
  ASSERT_EQ(iniOpen(ini_, path().c_str()), 0);
  iniPutString(ini_, "S", "k", "v");
  ASSERT_EQ(iniClose(ini_), 0);
  EXPECT_EQ(readFile(path()), "[S]\r\nk=v\r\n");
  EXPECT_EQ(listing(), std::vector<std::string>{"TAMBO.INI"});
}

}  // namespace

TEST_F(IniTest, EachIniFileHoldsItsOwnFile) {
  writeFile(path("ONE.INI"), "[S]\r\nk=1\r\n");
  writeFile(path("TWO.INI"), "[S]\nk=2\n");
  {
    IniFile one;
    IniFile two;
    ASSERT_EQ(iniOpen(one, path("ONE.INI").c_str()), 0);
    ASSERT_EQ(iniOpen(two, path("TWO.INI").c_str()), 0);
    char out[8];
    EXPECT_EQ(iniGetString(one, "S", "k", nullptr, out, 7), 1);
    EXPECT_STREQ(out, "1");
    EXPECT_EQ(iniGetString(two, "S", "k", nullptr, out, 7), 1);
    EXPECT_STREQ(out, "2");
    EXPECT_EQ(iniPutString(two, "S", "k", "3"), 0);
    EXPECT_EQ(iniClose(one), 0);
    EXPECT_TRUE(iniIsOpen(two));
    EXPECT_EQ(iniClose(two), 0);
    // A file left open when its IniFile goes is not written back.
    ASSERT_EQ(iniOpen(one, path("ONE.INI").c_str()), 0);
    EXPECT_EQ(iniPutString(one, "S", "k", "9"), 0);
  }
  EXPECT_EQ(readFile(path("ONE.INI")), "[S]\r\nk=1\r\n");
  EXPECT_EQ(readFile(path("TWO.INI")), "[S]\nk=3\n");
  EXPECT_TRUE(heapWhole());
  EXPECT_EQ(reports_, 0);
}

namespace {

// Creating the file when it is missing: what is there is never touched, a
// missing directory is made first, and what cannot be made is a 5.
TEST_F(IniTest, CreateMissingMakesOnlyWhatIsNotThere) {
  writeFile(path("blocker"), "a file where a directory should be");
  writeFile(path(), "[Viewer Global]\r\nkept=1\r\n");
  const struct {
    std::string name;
    int result;
    bool existsAfter;
  } cases[] = {
      {"TAMBO.INI", 0, true},               // there already: left alone
      {"new/deeper/TAMBO.INI", 1, true},    // directories and file made
      {"blocker/TAMBO.INI", 5, false},      // no directory can be made
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(iniCreateMissing(path(c.name).c_str()), c.result);
    EXPECT_EQ(cfgtest::exists(path(c.name)), c.existsAfter);
  }
  EXPECT_EQ(readFile(path()), "[Viewer Global]\r\nkept=1\r\n");
  EXPECT_EQ(readFile(path("new/deeper/TAMBO.INI")), "");
  // Once made, a second call finds it there.
  EXPECT_EQ(iniCreateMissing(path("new/deeper/TAMBO.INI").c_str()), 0);
}

}  // namespace
