/*
 * Makes DOS file calls fail on purpose with dosFaultInject and checks what the installed handler
 * is asked, how its answer steers the call and which code is left in critCode(). Answer 1 repeats
 * the failed operation, answer 0 gives it up with -1. The handler must be installed and the Dialog
 * script filled before the faulty call, which takes its answers from the front of the script.
 * Script and record are static and outlive a test, while the fixture takes its handler out and
 * clears the code after each one.
 */
#include "dos/crit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "support/scratch_dir.h"

namespace {

// The disk-error dialog stand-in: answers from a script and records what it
// was asked.
struct Dialog {
  // Static because ask is installed as a plain function without a context; what one test leaves
  // here stays until the next reset.
  static inline std::vector<int> answers;
  static inline std::vector<std::uint16_t> ax, di;
  static int ask(std::uint16_t a, std::uint16_t d, void*) {
    ax.push_back(a);
    di.push_back(d);
    // A used-up script answers 0, so a call that fails more often than planned is cancelled
    // instead of being repeated for ever.
    if (answers.empty()) return 0;
    const int r = answers.front();
    answers.erase(answers.begin());
    return r;
  }
  static void reset(std::vector<int> script) {
    answers = std::move(script);
    ax.clear();
    di.clear();
  }
};

class CritTest : public ::testing::Test {
 protected:
  void SetUp() override { tmp_.write("file.txt", "0123456789"); }
  void TearDown() override {
    critRestore(crit_);
    critClear();
  }
  std::string path() const { return tmp_.file("file.txt"); }
  tsupport::ScratchDir tmp_;
  DosFaultScope faults_;
  CritHandler crit_;  // the test's own handler
};

TEST_F(CritTest, RetryRepeatsTheCallUntilItWorks) {
  critInstall(crit_, &Dialog::ask);
  Dialog::reset({1, 1});
  // Two failures use up both answers, so the third open works: two questions, three counted calls.
  dosFaultInject(DosOp::Open, EIO, 2);
  const int h = dosOpen(path().c_str(), 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(Dialog::di.size(), 2u);
  EXPECT_EQ(dosFaultCalls(DosOp::Open), 3);
  EXPECT_EQ(critCode(), 0);
  char buf[4];
  Dialog::reset({1});
  dosFaultInject(DosOp::Read, EIO);
  EXPECT_EQ(dosRead(h, buf, 4), 0);
  EXPECT_EQ(Dialog::di, (std::vector<std::uint16_t>{0x0B}));  // read fault
  dosClose(h);
}

TEST_F(CritTest, CancelSetsTheCodeAndFails) {
  // di depends on the operation as well as the error: EIO gives 0x0A for Commit but 0x0C for Open.
  // ahFlags is 1 for the operations that change the disk.
  struct {
    DosOp op;
    int err;
    std::uint16_t di;
    std::uint16_t ahFlags;
  } cases[] = {
      {DosOp::Open, EIO, 0x0C, 0x00},    {DosOp::Create, EROFS, 0x00, 0x01},
      {DosOp::Write, ENOSPC, 0x0A, 0x01}, {DosOp::Read, ENXIO, 0x02, 0x00},
      {DosOp::Commit, EIO, 0x0A, 0x01},  {DosOp::Rename, EROFS, 0x00, 0x01},
      {DosOp::Seek, EIO, 0x0C, 0x00},    {DosOp::FindFirst, EIO, 0x0C, 0x00},
  };
  critInstall(crit_, &Dialog::ask);
  for (const auto& c : cases) {
    // Opened before the fault is set, or the Open case would spend its fault here; mode 2 lets the
    // same handle read and write.
    const int h = dosOpen(path().c_str(), 2);
    ASSERT_GE(h, 0);
    Dialog::reset({0});
    dosFaultInject(c.op, c.err);
    char buf[4] = "abc";
    int rc = 0;
    switch (c.op) {
      case DosOp::Open: rc = dosOpen(path().c_str(), 0); break;
      case DosOp::Create: rc = dosCreate(tmp_.file("new.txt").c_str()); break;
      case DosOp::Write: rc = dosWrite(h, buf, 3); break;
      case DosOp::Read: rc = dosRead(h, buf, 3); break;
      case DosOp::Commit: rc = dosCommit(h); break;
      case DosOp::Rename: rc = dosRename(path().c_str(), tmp_.file("other").c_str()); break;
      case DosOp::Seek: rc = dosSeekEnd(h, 0, 0); break;
      case DosOp::FindFirst: rc = dosFindFirst((tmp_.dir() + "*.txt").c_str()); break;
      default: break;
    }
    const int op = static_cast<int>(c.op);
    EXPECT_EQ(rc, -1) << op;
    ASSERT_EQ(Dialog::di.size(), 1u) << op;
    EXPECT_EQ(Dialog::di[0], c.di) << op;
    EXPECT_EQ(Dialog::ax[0], (c.ahFlags << 8) | 2) << op;  // drive C
    // Create with EROFS has di 0x00 and so leaves 19, while Open with EIO leaves 12 + 19 = 31.
    EXPECT_EQ(critCode(), c.di + 19) << op;                // never 0
    EXPECT_EQ(dosLastErrno(), c.err) << op;
    // The next crit operation clears the code.
    EXPECT_EQ(dosSeekStart(h, 0, 0), 0);
    EXPECT_EQ(critCode(), 0);
    dosClose(h);
  }
  EXPECT_EQ(tmp_.read("file.txt"), "0123456789");
}

TEST_F(CritTest, OnlyDeviceErrorsAskTheHandler) {
  critInstall(crit_, &Dialog::ask);
  // A retry would succeed, as the fault strikes once, so the -1 also shows that nobody was asked.
  Dialog::reset({1});
  dosFaultInject(DosOp::Open, EACCES);
  EXPECT_EQ(dosOpen(path().c_str(), 0), -1);
  EXPECT_TRUE(Dialog::di.empty());
  EXPECT_EQ(critCode(), 0);
  EXPECT_EQ(dosOpen(tmp_.file("missing").c_str(), 0), -1);
  EXPECT_TRUE(Dialog::di.empty());
}

TEST_F(CritTest, WithoutHandlerFailsAsUsualAndNullCallbackCancels) {
  dosFaultInject(DosOp::Open, EIO);
  EXPECT_EQ(dosOpen(path().c_str(), 0), -1);
  EXPECT_EQ(critCode(), 0);
  // A null callback still counts as a handler: it cancels and leaves 31, where the call without a
  // handler left 0.
  critInstall(crit_, nullptr);
  dosFaultInject(DosOp::Open, EIO);
  EXPECT_EQ(dosOpen(path().c_str(), 0), -1);
  EXPECT_EQ(critCode(), 0x0C + 19);
  critRestore(crit_);
  EXPECT_FALSE(critInstalled());
}

TEST_F(CritTest, InjectionSkipsAndCountsForWriteBackSequences) {
  // Fail the second write only: create, write, write(fail), ...
  critInstall(crit_, &Dialog::ask);
  Dialog::reset({0});
  // One failure after one skipped write; the counter takes in the skipped and failed calls too,
  // hence 3.
  dosFaultInject(DosOp::Write, EIO, 1, 1);
  const int h = dosCreate(tmp_.file("w.txt").c_str());
  ASSERT_GE(h, 0);
  EXPECT_EQ(dosWrite(h, "ab", 2), 0);
  EXPECT_EQ(dosWrite(h, "cd", 2), -1);
  EXPECT_EQ(dosWrite(h, "ef", 2), 0);
  EXPECT_EQ(dosFaultCalls(DosOp::Write), 3);
  dosClose(h);
  EXPECT_EQ(tmp_.read("w.txt"), "abef");
  // An injected close failure keeps the handle open; a retry closes it.
  Dialog::reset({1});
  const int h2 = dosOpen(path().c_str(), 0);
  dosFaultInject(DosOp::Close, EIO);
  EXPECT_EQ(dosClose(h2), 0);
  EXPECT_EQ(dosClose(h2), -1);  // already closed
}

TEST_F(CritTest, PrinterNotReadyAsksAsCharacterDevice) {
  const std::vector<std::string> missing{"/nonexistent/print-command"};
  critInstall(crit_, &Dialog::ask);
  // Opening succeeds although the command does not exist; only the write finds out.
  const int h = dosOpen("PRN", 1, missing);
  ASSERT_GE(h, 0);
  Dialog::reset({1, 0});  // retry once, then cancel
  EXPECT_EQ(dosWrite(h, "x", 1), -1);
  ASSERT_EQ(Dialog::ax.size(), 2u);
  EXPECT_EQ(Dialog::ax[0] >> 8, 0x81);  // character device, write
  EXPECT_EQ(Dialog::di[0], 0x02);       // not ready
  EXPECT_NE(critCode(), 0);
  dosClose(h);
}

TEST_F(CritTest, RestorePutsThePreviousHandlerBack) {
  critInstall(crit_, nullptr);
  CritHandler inner;
  critInstall(inner, &Dialog::ask);
  critRestore(inner);
  EXPECT_TRUE(critInstalled());
  // The dialog's retry would let the open succeed, so -1 means it no longer answers.
  Dialog::reset({1});
  dosFaultInject(DosOp::Open, EIO);
  EXPECT_EQ(dosOpen(path().c_str(), 0), -1);  // null callback: cancel, no dialog
  EXPECT_TRUE(Dialog::di.empty());
}

TEST_F(CritTest, AHandlerTakenOutOfTurnLeavesTheInnerOneAnswering) {
  critInstall(crit_, nullptr);  // cancels without asking
  {
    CritHandler inner;
    critInstall(inner, &Dialog::ask);
    critRestore(crit_);  // the outer one first
    EXPECT_TRUE(critInstalled());
    Dialog::reset({0});
    dosFaultInject(DosOp::Open, EIO);
    EXPECT_EQ(dosOpen(path().c_str(), 0), -1);
    EXPECT_EQ(Dialog::di.size(), 1u);  // the inner one asked
  }
  // The inner one ended while installed and took itself out.
  EXPECT_FALSE(critInstalled());
  // The dialog would retry and succeed, and crit_'s null callback would leave 31, so -1 with code
  // 0 rules out both.
  Dialog::reset({1});
  dosFaultInject(DosOp::Open, EIO);
  EXPECT_EQ(dosOpen(path().c_str(), 0), -1);
  EXPECT_TRUE(Dialog::di.empty());
  EXPECT_EQ(critCode(), 0);
}

TEST_F(CritTest, TheCallbackGetsItsContext) {
  struct Seen {
    int calls = 0;
    std::uint16_t di = 0xFFFF;
  } seen;
  // A lambda passed as a plain function can capture nothing, so its results travel through the
  // context pointer.
  critInstall(
      crit_,
      [](std::uint16_t, std::uint16_t di, void* context) {
        auto* s = static_cast<Seen*>(context);
        ++s->calls;
        s->di = di;
        return 0;
      },
      &seen);
  dosFaultInject(DosOp::Open, EIO);
  EXPECT_EQ(dosOpen(path().c_str(), 0), -1);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.di, 0x0C);  // general failure
}

}  // namespace
