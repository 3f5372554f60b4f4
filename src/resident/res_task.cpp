// A task's child: the pop-ups of one terminal session, one at a time; and
// the image file of disk swapping.
#include <cstring>
#include <memory>

#include "config/settings.h"
#include "dos/dos.h"
#include "dos/dos_proc.h"
#include "dos/dos_socket.h"
#include "resident/res_copy.h"
#include "resident/res_io.h"

namespace {

// The image file: a mark, then the start-up record's settings (its memory
// pointer is the process's own and is not kept).
constexpr char kImageMark[8] = {'T', 'm', 'b', 'S', 'w', 'a', 'p', '1'};

struct ImageRecord {
  char mark[8];
  std::uint8_t colors[kColorCount];
  CfgWindow window;
  std::uint16_t flags;
  std::uint8_t prnLines;
  char prnName[kPrnNameRoom + 1];
  char prnSetup[kPrnSetupRoom + 1];
  char manStartupFile[kStartupFileRoom + 1];
};

// Two beeps on the terminal: the viewer could not be brought in.
void beepTwice(int tty) { dosWriteFd(tty, "\a\a"); }

// A pop-up works in its caller's directory (dir, open on it), so that the
// paste file, a print file and relative configuration and manual paths go
// where the user is; without one in the program's own directory, failing
// that in "/".
void enterCallerDir(int dir) {
  if (dosChangeDirFd(dir) == 0) return;
  char prog[kDosPathMax];
  char home[kDosPathMax];
  if (progPath(prog, sizeof prog)) {
    pathDir(home, prog);
    if (home[0] != '\0' && dosChangeDir(home) == 0) return;
  }
  dosChangeDir("/");
}

}  // namespace

int resImageWrite(const std::string& path, const Settings& start) {
  const auto rec = std::make_unique<ImageRecord>();
  *rec = ImageRecord{};
  std::memcpy(rec->mark, kImageMark, sizeof kImageMark);
  std::memcpy(rec->colors, start.colors, sizeof rec->colors);
  rec->window = start.window;
  rec->flags = start.flags;
  rec->prnLines = start.prnLines;
  std::memcpy(rec->prnName, start.prnName, sizeof rec->prnName);
  std::memcpy(rec->prnSetup, start.prnSetup, sizeof rec->prnSetup);
  std::memcpy(rec->manStartupFile, start.manStartupFile, sizeof rec->manStartupFile);
  const int h = dosCreateNew(path.c_str());
  if (h < 0) return -1;
  const int rc = dosWrite(h, rec.get(), sizeof *rec);
  if (dosClose(h) != 0 || rc != 0) {
    dosDelete(path.c_str());
    return -1;
  }
  return 0;
}

int resImageRead(const std::string& path, Settings& start) {
  const auto rec = std::make_unique<ImageRecord>();
  const int h = dosOpen(path.c_str(), 0);
  if (h < 0) return -1;
  std::size_t got = 0;
  const int rc = dosRead(h, rec.get(), sizeof *rec, &got);
  char extra = 0;
  std::size_t more = 0;
  const int tail = dosRead(h, &extra, 1, &more);
  dosClose(h);
  if (rc != 0 || got != sizeof *rec || tail != -2) return -1;
  if (std::memcmp(rec->mark, kImageMark, sizeof kImageMark) != 0) return -1;
  // The texts must end inside their rooms.
  if (rec->prnName[kPrnNameRoom] != '\0' || rec->prnSetup[kPrnSetupRoom] != '\0' ||
      rec->manStartupFile[kStartupFileRoom] != '\0')
    return -1;
  std::memcpy(start.colors, rec->colors, sizeof rec->colors);
  start.window = rec->window;
  start.flags = rec->flags;
  start.prnLines = rec->prnLines;
  std::memcpy(start.prnName, rec->prnName, sizeof rec->prnName);
  std::memcpy(start.prnSetup, rec->prnSetup, sizeof rec->prnSetup);
  std::memcpy(start.manStartupFile, rec->manStartupFile, sizeof rec->manStartupFile);
  return 0;
}

void resTaskLoop(ResCopy& c, int channel, bool oneShot) {
  for (;;) {
    std::uint16_t op = 0;
    std::vector<std::byte> payload;
    int fds[kDosPassFds];
    if (!resReadMessage(channel, -1, &op, &payload, fds)) {
      resCloseFds(fds);
      return;
    }
    // The terminal, the client's connection and the caller's directory.
    // The connection is only held: while this process has it open, the
    // client cannot see its end before this pop-up's terminal is put back,
    // even when the copy is killed and this process is ended with it.
    const int tty = fds[0];
    const int dir = fds[2];
    ResRequest job;
    ResAnswer a;
    if (!resDecodeRequest(op, payload, job) || job.op != resOpPopUp) {
      a.result = resBadRequest;
    } else if (c.swapKind == 'D' && resImageRead(c.imagePath, c.start) != 0) {
      // The state at installation cannot be read back: no pop-up.
      beepTwice(tty);
      a.result = resSwapFailed;
      a.detail = "The swap file cannot be read.";
    } else {
      enterCallerDir(dir);
      a.result = resPopUpRun(c.s, c.start, job, tty);
      // Between pop-ups the process holds no user directory.
      dosChangeDir("/");
    }
    resCloseFds(fds);
    if (!resWriteMessage(channel, resEncodeAnswer(a)) || oneShot) return;
  }
}
