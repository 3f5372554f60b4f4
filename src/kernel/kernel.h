// The kernel object: one open database, its heap, its reader and its current
// page. Whoever needs a database owns a Kernel and passes it to every kernel
// operation (db.h); two Kernels never share anything, so one process can
// hold several databases open at once.
#pragma once

#include <memory>

struct KernelState;
struct KHeapState;

class Kernel {
 public:
  Kernel();
  // Closes the database file when one is still open.
  ~Kernel();
  Kernel(const Kernel&) = delete;
  Kernel& operator=(const Kernel&) = delete;
  // A moved-from Kernel may only be destroyed or assigned to.
  Kernel(Kernel&&) noexcept;
  Kernel& operator=(Kernel&&) noexcept;

 private:
  // The kernel's own way to its state (kernel/internal/kstate.h).
  friend KernelState& kernelState(Kernel& k);
  friend const KernelState& kernelState(const Kernel& k);
  std::unique_ptr<KernelState> state_;
};

// Forgets everything the kernel holds (closing an open file): a fresh kernel.
void dbReset(Kernel& k);

// The kernel's heap, for callers that turn heap offsets (lineOffset) into
// memory with kheapPtr or measure it with kheapAvail.
KHeapState& dbHeap(Kernel& k);
const KHeapState& dbHeap(const Kernel& k);
