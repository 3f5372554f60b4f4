// The kernel object and its private state.
#include "kernel/kernel.h"

#include "kernel/internal/kstate.h"
#include "kernel/internal/reader.h"

Kernel::Kernel() : state_(std::make_unique<KernelState>()) {}

Kernel::~Kernel() {
  // The null test covers a moved-from Kernel, which no longer has a state.
  if (state_ && state_->file >= 0) rdClose(state_->reader, state_->file);
}

Kernel::Kernel(Kernel&&) noexcept = default;

Kernel& Kernel::operator=(Kernel&& other) noexcept {
  if (this != &other) {
    // KernelState does not close its handle when destroyed, so the old file must be closed before
    // state_ is replaced.
    if (state_ && state_->file >= 0) rdClose(state_->reader, state_->file);
    state_ = std::move(other.state_);
  }
  return *this;
}

KernelState& kernelState(Kernel& k) { return *k.state_; }
const KernelState& kernelState(const Kernel& k) { return *k.state_; }

void dbReset(Kernel& k) {
  KernelState& s = kernelState(k);
  // Close first: the assignment below sets file back to -1 and would lose the handle.
  if (s.file >= 0) rdClose(s.reader, s.file);
  s = KernelState{};
}

KHeapState& dbHeap(Kernel& k) { return kernelState(k).heap; }
const KHeapState& dbHeap(const Kernel& k) { return kernelState(k).heap; }
