#include "dos/crit.h"

#include <cerrno>

namespace {

// The handler answering this thread's crit operations (null: none); the
// record itself is its owner's. See crit.h.
thread_local CritHandler* g_handler = nullptr;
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

void critInstall(CritHandler& h, CritCallback callback, void* context) {
  h.callback = callback;
  h.context = context;
  if (h.installed) return;
  h.installed = true;
  h.outer = g_handler;
  g_handler = &h;
}

void critRestore(CritHandler& h) {
  if (!h.installed) return;
  // Usually h is the innermost; one taken out of turn is unlinked from the
  // thread's chain where it stands.
  for (CritHandler** link = &g_handler; *link != nullptr; link = &(*link)->outer) {
    if (*link == &h) {
      *link = h.outer;
      break;
    }
  }
  h.installed = false;
  h.outer = nullptr;
}

CritHandler::~CritHandler() { critRestore(*this); }

bool critInstalled() { return g_handler != nullptr; }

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
  const CritHandler* handler = g_handler;
  if (!critIsDeviceError(err) || handler == nullptr) return false;
  const std::uint16_t di = critDosCode(err, op);
  if (handler->callback != nullptr) {
    std::uint16_t flags = 0;
    if (characterDevice) flags |= 0x80;
    if (isWriteOp(op)) flags |= 0x01;
    const std::uint16_t drive = characterDevice ? 0 : 2;  // files live on "C"
    const auto ax = static_cast<std::uint16_t>((flags << 8) | drive);
    if (handler->callback(ax, di, handler->context) == 1) return true;
  }
  g_code = static_cast<std::uint16_t>(di + kExtendedBase);
  return false;
}
