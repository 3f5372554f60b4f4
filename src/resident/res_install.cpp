// Installing: the resident copy split off from the installing command,
// listening before the command writes its report.
#include <string>

#include "config/settings.h"
#include "dos/dos.h"
#include "dos/dos_proc.h"
#include "dos/dos_socket.h"
#include "dos/heap.h"
#include "features/features.h"
#include "features/history.h"
#include "resident/res_client.h"
#include "resident/res_copy.h"
#include "resident/res_keysave.h"
#include "resident/res_report.h"
#include "resident/resident.h"
#include "text/str.h"
#include "ui/menu.h"
#include "ui/vid.h"
#include "platform/termout.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewer.h"

namespace {

// The kernel block of a copy that keeps the viewer in place: the largest
// need of the discovered databases.
constexpr std::uint32_t kSwapKernelBlock = 65280;
// The largest screen a pop-up may come up on.
constexpr int kMaxScreenSide = 255;
// The time the installing command waits for the copy to listen.
constexpr int kReadyMs = 10000;
// What the copy tells the installing command.
constexpr int kReadyOk = 1;
constexpr int kReadyFailed = 0;
constexpr int kReadyNoSocket = 2;
constexpr int kReadyOtherCopy = 3;
constexpr int kReadyNoKeys = 4;
constexpr int kReadySilentCopy = 5;

int failInstall(const std::string& why) {
  if (!why.empty()) conWriteErr((why + "\n").c_str());
  conWriteErr(resMsgCannotInstall);
  return 1;
}

// In the copy, once it runs on its own: what it keeps, the image file,
// the key bindings. The ready answer: kReadyOk, or what failed (nothing is
// left then).
int setUpCopy(ResCopy& c, std::uint16_t maxNeed) {
  if (c.swapKind == 0 && maxNeed != 0) {
    // Without swapping the copy keeps a kernel block as large as the
    // largest database needs.
    if (void* block = dosAlloc(maxNeed)) {
      dosFree(c.start.kernelMem);
      c.start.kernelMem = static_cast<std::uint8_t*>(block);
      c.start.kernelMemSize = maxNeed;
    }
  }
  if (c.swapKind == 'D') {
    c.imagePath = resImagePath(c.dir);
    // A file left by a copy that was killed is replaced.
    dosUnlink(c.imagePath);
    if (resImageWrite(c.imagePath, c.start) != 0 || dosFileIdOf(c.imagePath, &c.imageId) != 0) {
      c.imagePath.clear();
      return kReadyFailed;
    }
  }
  std::string why;
  c.bindings.keptFile = resKeysPath(c.dir);
  if (!resBindKeys(c.bindings, c.keys, &why)) {
    if (!c.imagePath.empty()) dosUnlink(c.imagePath);
    return kReadyNoKeys;
  }
  return kReadyOk;
}

// The copy works from the root directory: a manual named relative to the
// installing command's directory is named in full. False when the full
// name does not fit the start-up record.
bool nameManualInFull(Settings& start) {
  if (start.manStartupFile[0] == '\0' || start.manStartupFile[0] == '/') return true;
  char cwd[kDosPathMax];
  if (dosCurDir(cwd) != 0) return false;
  const std::string full = std::string(cwd) + start.manStartupFile;
  if (full.size() > static_cast<std::size_t>(kStartupFileRoom)) return false;
  strCopyMax(start.manStartupFile, full.c_str(), kStartupFileRoom);
  return true;
}

}  // namespace

void resPrepareViewer(Session& s) {
  // The viewer's history as every pop-up begins it: back from the first
  // page leads home, and from there out of the viewer. The working heap
  // is made anew with room for the screens a pop-up may come up on.
  histFree(s.features.history, s.heap);
  visitedClear(s.features.visited, s.heap);
  bookmarksClear(s.features.bookmarks, s.heap, s.ui);
  fileListClear(s.features.fileList, s.heap);
  // The manual's own menu keeps its texts in the heap too; each pop-up's
  // start of the viewer loads it again into the new one.
  menuClearDbMenu(s.ui);
  // The screen layer forgets its save of the installing screen, which the
  // new heap does not hold; every pop-up saves its own.
  vidResetModule(s.ui);
  heapInitDefault(s.heap, heapSizeFor(kMaxScreenSide, kMaxScreenSide));
  histPush(s.features, s.heap, viewCmdLeave, 0, -1, 0, nullptr);
  histPush(s.features, s.heap, dbTopicHome, 0, -1, 0, nullptr);
  viewerDone(s);
}

int resInstall(Session& s, Settings& start, const ResInstallOptions& opts, std::uint16_t maxNeed) {
  resPrepareViewer(s);

  ResCopy c(s, start);
  c.swapKind = opts.swapKind;
  c.keys.popupKey = opts.popupKey;
  c.keys.lookupKey = opts.lookupKey;
  char prog[kDosPathMax];
  if (progPath(prog, sizeof prog)) c.keys.program = prog;
  std::string why;
  if (!nameManualInFull(start)) return failInstall("The manual's full name is too long.");
  if (dosPrivateDir(c.dir, &why) != 0) return failInstall(why);
  c.socketPath = resSocketPath(c.dir);
  int ready[2];
  if (dosPipe(ready) != 0) return failInstall("");
  const int pid = dosFork();
  if (pid == 0) {
    // The copy listens itself, so that the socket's peer is this process.
    dosCloseFd(ready[0]);
    c.endFd = dosEndRequestsFd();
    if (dosDetach() != 0 || c.endFd < 0) {
      dosWriteByte(ready[1], kReadyFailed);
      dosEndProcess(1);
    }
    c.listenFd = dosListenUnix(c.socketPath);
    if (c.listenFd == -2) {
      // The name is taken. A copy installed from elsewhere since start-up
      // looked (while the viewer was shown) answers there and stays; a name
      // left by a copy that was killed is replaced.
      if (resFindCopy(nullptr, nullptr)) {
        dosWriteByte(ready[1], kReadyOtherCopy);
        dosEndProcess(1);
      }
      // Only a name nobody listens on is stale: a copy that is there but
      // does not answer keeps it, and no second copy starts beside it.
      if (!resSocketStale(c.socketPath)) {
        dosWriteByte(ready[1], kReadySilentCopy);
        dosEndProcess(1);
      }
      dosUnlink(c.socketPath);
      c.listenFd = dosListenUnix(c.socketPath);
    }
    if (c.listenFd < 0 || dosFileIdOf(c.socketPath, &c.socketId) != 0) {
      dosWriteByte(ready[1], kReadyNoSocket);
      dosEndProcess(1);
    }
    // The copy learns at once when its socket or directory goes; without
    // a watch it serves on as before.
    c.watchFd = dosWatchDir(c.dir);
    if (const int setUp = setUpCopy(c, maxNeed); setUp != kReadyOk) {
      dosCloseFd(c.listenFd);
      dosUnlink(c.socketPath);
      dosWriteByte(ready[1], setUp);
      dosEndProcess(1);
    }
    dosWriteByte(ready[1], kReadyOk);
    dosCloseFd(ready[1]);
    resServe(c);
    dosEndProcess(0);
  }
  dosCloseFd(ready[1]);
  if (pid < 0) {
    dosCloseFd(ready[0]);
    return failInstall("");
  }
  const int answer = dosReadByte(ready[0], kReadyMs);
  dosCloseFd(ready[0]);
  if (answer == kReadyOtherCopy) return resInstallOtherCopy;
  if (answer != kReadyOk) {
    dosSignal(pid, 15);
    if (answer == kReadyNoSocket) return failInstall("The socket " + c.socketPath + " cannot be made.");
    if (answer == kReadyNoKeys) return failInstall("The hot keys cannot be bound in tmux.");
    if (answer == kReadySilentCopy) return failInstall("The resident copy does not answer.");
    return failInstall("");
  }
  if (opts.quiet) return 0;
  // The figures from the copy's real memory.
  ResFigures f;
  f.swapKind = c.swapKind;
  const long resident = dosProcMemoryK(pid, "VmRSS");
  f.keptK = resident < 0 ? 0 : resident;
  if (c.swapKind == 0) f.keptK += (maxNeed != 0 ? maxNeed : kSwapKernelBlock) / 1024;
  if (c.swapKind == 'D') {
    // The image file the copy wrote, as it lies on the disk.
    f.swapFile = resImagePath(c.dir);
    const int h = dosOpen(f.swapFile.c_str(), 0);
    if (h >= 0) {
      f.foregroundK = static_cast<long>((dosFileSize(h) + 1023) / 1024);
      dosClose(h);
    }
  }
  const std::string manual = start.manStartupFile;
  std::string lcAll, lcCtype, lang;
  envGet("LC_ALL", lcAll);
  envGet("LC_CTYPE", lcCtype);
  envGet("LANG", lang);
  const bool utf8 = termUtf8For(lcAll, lcCtype, lang);
  conWriteErr(resInstallReport(f, manual, opts.popupName, opts.lookupName, s.progName, utf8).c_str());
  return 0;
}
