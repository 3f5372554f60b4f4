#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "dos/crit.h"
#include "dos/dos.h"
#include "support/scratch_dir.h"

namespace {

TEST(DosFile, ReadReportsEndOfFileAsMinusTwo) {
  tsupport::ScratchDir tmp;
  tmp.write("data.bin", "0123456789ABCDEF");  // 16 bytes
  const int h = dosOpen(tmp.file("data.bin").c_str(), 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(dosFileSize(h), 16u);
  ASSERT_EQ(dosSeekStart(h, 12, 0), 0);
  char buf[10];
  std::size_t got = 99;
  EXPECT_EQ(dosRead(h, buf, 10, &got), 0);  // 4 bytes before the end
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(std::memcmp(buf, "CDEF", 4), 0);
  EXPECT_EQ(dosAtEnd(h), 1);
  EXPECT_EQ(dosRead(h, buf, 10), -2);
  EXPECT_EQ(dosClose(h), 0);
  EXPECT_EQ(dosRead(h, buf, 10), -1);  // closed handle
}

TEST(DosFile, CreateWriteSeekTellAndTruncatingWrite) {
  tsupport::ScratchDir tmp;
  const std::string name = tmp.file("out.txt");
  int h = dosCreate(name.c_str());
  ASSERT_GE(h, 0);
  EXPECT_EQ(dosIsDevice(h), 0);
  EXPECT_EQ(dosOutputReady(h), 1);
  ASSERT_EQ(dosWrite(h, "hello world", 11), 0);
  EXPECT_EQ(dosTell(h), 11u);
  ASSERT_EQ(dosSeek32(h, -6, 1), 0);
  EXPECT_EQ(dosTell(h), 5u);
  EXPECT_EQ(dosAtEnd(h), 0);
  EXPECT_EQ(dosFileSize(h), 11u);
  EXPECT_EQ(dosTell(h), 5u);  // size leaves the position alone
  // Writing no bytes cuts the file at the position.
  ASSERT_EQ(dosWrite(h, "", 0), 0);
  EXPECT_EQ(dosCommit(h), 0);
  EXPECT_EQ(dosClose(h), 0);
  EXPECT_EQ(tmp.read("out.txt"), "hello");
  // Create truncates an existing file; open for append at the end.
  h = dosOpen(name.c_str(), 1);
  ASSERT_GE(h, 0);
  ASSERT_EQ(dosSeekEnd(h, 0, 0), 0);
  ASSERT_EQ(dosWrite(h, "!", 1), 0);
  dosClose(h);
  EXPECT_EQ(tmp.read("out.txt"), "hello!");
  h = dosCreate(name.c_str());
  dosClose(h);
  EXPECT_EQ(tmp.read("out.txt"), "");
}

TEST(DosFile, OpenFailures) {
  tsupport::ScratchDir tmp;
  struct {
    std::string name;
    int mode;
  } cases[] = {
      {tmp.file("missing.txt"), 0},
      {tmp.dir(), 0},  // a directory is not a file
      {tmp.file("x"), 5},  // invalid access mode
  };
  tmp.write("x", "1");
  for (const auto& c : cases) EXPECT_EQ(dosOpen(c.name.c_str(), c.mode), -1) << c.name;
  EXPECT_EQ(dosCreate((tmp.dir() + "no/such/dir").c_str()), -1);
}

TEST(DosFile, RenameAndDelete) {
  tsupport::ScratchDir tmp;
  tmp.write("a", "A");
  tmp.write("b", "B");
  EXPECT_EQ(dosRename(tmp.file("a").c_str(), tmp.file("b").c_str()), 0);  // replaces b
  EXPECT_EQ(tmp.read("b"), "A");
  EXPECT_EQ(dosFileExists(tmp.file("a").c_str()), 0);
  EXPECT_EQ(dosDelete(tmp.file("b").c_str()), 0);
  EXPECT_EQ(dosDelete(tmp.file("b").c_str()), -1);
  EXPECT_EQ(dosLastErrno(), ENOENT);
}

TEST(DosDevice, NamesOpenAsDevices) {
  tsupport::ScratchDir tmp;
  const std::vector<std::string> missing{"/nonexistent/print-command"};
  struct {
    const char* name;
    int device;
    int ready;
  } cases[] = {
      {"NUL", 1, 1}, {"nul:", 1, 1}, {"Prn", 1, 0}, {"LPT1", 1, 0}, {"lpt3:", 1, 0},
  };
  for (const auto& c : cases) {
    const int h = dosOpen(c.name, 1, missing);
    ASSERT_GE(h, 0) << c.name;
    EXPECT_EQ(dosIsDevice(h), c.device) << c.name;
    EXPECT_EQ(dosOutputReady(h), c.ready) << c.name;
    EXPECT_EQ(dosWrite(h, "x", 1), c.ready ? 0 : -1) << c.name;
    EXPECT_EQ(dosClose(h), 0) << c.name;
  }
  // Names that only look like devices are files.
  for (const char* name : {"LPT4", "PRNX", "NULL", "CON.TXT"}) {
    const std::string path = tmp.file(name);
    const int h = dosCreate(path.c_str());
    ASSERT_GE(h, 0) << name;
    EXPECT_EQ(dosIsDevice(h), 0) << name;
    dosClose(h);
  }
}

TEST(DosDevice, PrinterWritesIntoThePrintCommand) {
  tsupport::ScratchDir tmp;
  const std::string out = tmp.file("printed.txt");
  const std::vector<std::string> command{"/bin/sh", "sh", "-c", "cat > \"$0\"", out};
  const int h = dosCreate("PRN", command);
  ASSERT_GE(h, 0);
  EXPECT_EQ(dosIsDevice(h), 1);
  EXPECT_EQ(dosOutputReady(h), 1);
  EXPECT_EQ(dosWrite(h, "line 1\r\n\f", 9), 0);
  EXPECT_EQ(dosClose(h), 0);  // waits for the command
  EXPECT_EQ(tmp.read("printed.txt"), "line 1\r\n\f");
}

TEST(DosMemory, OnlyOwnBlocksCanBeFreed) {
  void* a = dosAlloc(65280);
  ASSERT_NE(a, nullptr);
  std::memset(a, 0xAA, 65280);
  int local = 0;
  EXPECT_EQ(dosFree(&local), -3);
  EXPECT_EQ(dosFree(static_cast<char*>(a) + 12), -3);
  EXPECT_EQ(dosFree(nullptr), -3);
  EXPECT_EQ(dosFree(a), 0);
  EXPECT_EQ(dosFree(a), -3);  // already released
  DosFaultScope faults;
  dosFaultInject(DosOp::Alloc, ENOMEM);
  EXPECT_EQ(dosAlloc(16), nullptr);
  void* b = dosAlloc(0);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(dosFree(b), 0);
}

}  // namespace

namespace {

// fn run in a child process that is killed when it takes more than two
// seconds (-100 then): an open that waits would hang the test. 0 when fn
// failed as for a missing file, 1 when it gave a handle, 2 for another error.
int inChildWithin2s(int (*fn)(const char*), const std::string& name) {
  const pid_t child = fork();
  if (child == 0) {
    alarm(2);
    const int h = fn(name.c_str());
    _exit(h >= 0 ? 1 : dosLastErrno() == ENOENT ? 0 : 2);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -101;
  if (!WIFEXITED(status)) return -100;
  return WEXITSTATUS(status);
}

int openForReading(const char* name) { return dosOpen(name, 0); }
int openForWriting(const char* name) { return dosOpen(name, 2); }
int create(const char* name) { return dosCreate(name); }

TEST(DosFile, FifoIsRefusedWithoutWaiting) {
  tsupport::ScratchDir tmp;
  const std::string fifo = tmp.file("f.tmb");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // No writer and no reader: a plain open would wait for ever.
  EXPECT_EQ(inChildWithin2s(openForReading, fifo), 0);
  EXPECT_EQ(inChildWithin2s(openForWriting, fifo), 0);
  EXPECT_EQ(inChildWithin2s(create, fifo), 0);
}

TEST(DosFile, OnlyRegularFilesOpenAsFiles) {
  tsupport::ScratchDir tmp;
  // A device node and a socket are no files either.
  EXPECT_EQ(dosOpen("/dev/null", 0), -1);
  EXPECT_EQ(dosLastErrno(), ENOENT);
  const std::string sock = tmp.file("s");
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(sock.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_EQ(dosOpen(sock.c_str(), 0), -1);
  close(s);
  // The DOS device names still open as the devices they stand for.
  const int nul = dosOpen("NUL", 2);
  ASSERT_GE(nul, 0);
  EXPECT_EQ(dosIsDevice(nul), 1);
  EXPECT_EQ(dosClose(nul), 0);
  const int prn = dosOpen("LPT1", 1, std::vector<std::string>{"/nonexistent/print"});
  ASSERT_GE(prn, 0);
  EXPECT_EQ(dosIsDevice(prn), 1);
  EXPECT_EQ(dosClose(prn), 0);
  // A regular file still opens, and reads without the open's no-wait mode.
  tmp.write("ok.bin", "x");
  const int h = dosOpen(tmp.file("ok.bin").c_str(), 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(fcntl(h, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(dosClose(h), 0);
}

TEST(DosFile, CreateNewIsExclusiveAndNeverFollowsALink) {
  tsupport::ScratchDir tmp;
  tmp.write("victim", "precious");
  const std::string link = tmp.file("TAMBO.INI");
  ASSERT_EQ(symlink(tmp.file("victim").c_str(), link.c_str()), 0);
  EXPECT_EQ(dosCreateNew(link.c_str()), -2);
  EXPECT_EQ(tmp.read("victim"), "precious");
  const std::string fresh = tmp.file("NEW.INI");
  const int h = dosCreateNew(fresh.c_str());
  ASSERT_GE(h, 0);
  EXPECT_EQ(dosClose(h), 0);
  EXPECT_EQ(dosCreateNew(fresh.c_str()), -2);
}

}  // namespace
