// Far memory blocks. Only a pointer that dosAlloc handed out can be freed.
#include <cerrno>
#include <map>
#include <memory>

#include "dos/dos.h"
#include "dos/internal.h"

namespace {

// The blocks handed out. Process-wide, as the memory is: a block may be
// freed by any caller, not only by the one that asked for it.
std::map<void*, std::unique_ptr<std::byte[]>> g_blocks;

}  // namespace

void* dosAlloc(std::uint32_t size) {
  int err = 0;
  if (dosFaultTake(DosOp::Alloc, &err)) {
    dosimpl::setLastErrno(err);
    return nullptr;
  }
  // Whole paragraphs, as a DOS block; at least one.
  std::size_t paragraphs = (std::size_t{size} + 15) / 16;
  if (paragraphs == 0) paragraphs = 1;
  if (paragraphs > 0xFFFF) {
    dosimpl::setLastErrno(ENOMEM);
    return nullptr;
  }
  auto block = std::make_unique<std::byte[]>(paragraphs * 16);
  void* p = block.get();
  g_blocks.emplace(p, std::move(block));
  dosimpl::setLastErrno(0);
  return p;
}

int dosFree(void* block) {
  auto it = g_blocks.find(block);
  if (it == g_blocks.end()) {
    dosimpl::setLastErrno(EINVAL);
    return -3;
  }
  g_blocks.erase(it);
  dosimpl::setLastErrno(0);
  return 0;
}
