/*
 * Decides what happens when a system call fails with a device error. critHandleFailure translates
 * the errno into a DOS code and asks the installed callback; an answer of 1 makes the caller
 * repeat the call, anything else leaves a code for critCode. The handler is shared by the whole
 * process without a lock, while the code belongs to the calling thread.
 */
#include "dos/crit.h"

#include <cerrno>

namespace {

struct Handler {
  bool installed = false;
  CritCallback callback = nullptr;
  void* context = nullptr;
};

// Process-wide and per thread; see crit.h.
Handler g_handler;
Handler g_saved;
thread_local std::uint16_t g_code = 0;

// DOS critical-error codes.
constexpr std::uint16_t kWriteProtected = 0x00;
constexpr std::uint16_t kNotReady = 0x02;
constexpr std::uint16_t kOutOfPaper = 0x09;
constexpr std::uint16_t kWriteFault = 0x0A;
constexpr std::uint16_t kReadFault = 0x0B;
constexpr std::uint16_t kGeneralFailure = 0x0C;
// DOS extended error number = critical-error code + 19.
constexpr std::uint16_t kExtendedBase = 19;

bool isWriteOp(DosOp op) {
  return op == DosOp::Write || op == DosOp::Create || op == DosOp::Commit ||
         op == DosOp::Rename || op == DosOp::Delete || op == DosOp::Close;
}

}  // namespace

void critInstall(CritCallback callback, void* context) {
  // There is one saved slot, so a second install without a restore between loses the state before
  // the first.
  g_saved = g_handler;
  g_handler.installed = true;
  g_handler.callback = callback;
  g_handler.context = context;
}

void critRestore() {
  g_handler = g_saved;
  g_saved = {};
}

bool critInstalled() { return g_handler.installed; }

std::uint16_t critCode() { return g_code; }

void critClear() { g_code = 0; }

bool critIsDeviceError(int err) {
  return err == EIO || err == ENOSPC || err == EROFS || err == ENXIO || err == EPIPE;
}

std::uint16_t critDosCode(int err, DosOp op) {
  switch (err) {
    case EROFS: return kWriteProtected;
    case ENXIO: return kNotReady;
    case EPIPE: return kOutOfPaper;
    case ENOSPC: return kWriteFault;
    case EIO:
      if (op == DosOp::Read) return kReadFault;
      // Create, rename, delete and close count as writes here too.
      return isWriteOp(op) ? kWriteFault : kGeneralFailure;
    default: return kGeneralFailure;
  }
}

bool critHandleFailure(DosOp op, int err, bool characterDevice) {
  if (!critIsDeviceError(err) || !g_handler.installed) return false;
  const std::uint16_t di = critDosCode(err, op);
  if (g_handler.callback != nullptr) {
    std::uint16_t flags = 0;
    if (characterDevice) flags |= 0x80;
    if (isWriteOp(op)) flags |= 0x01;
    const std::uint16_t drive = characterDevice ? 0 : 2;  // files live on "C"
    // A failed write gives 0x8100 for the printer and 0x0102 for a file.
    const auto ax = static_cast<std::uint16_t>((flags << 8) | drive);
    // On a retry the code is not set, so the repeated call starts without a pending error.
    if (g_handler.callback(ax, di, g_handler.context) == 1) return true;
  }
  g_code = static_cast<std::uint16_t>(di + kExtendedBase);
  return false;
}
