/*
 * Hands every caller the same Kernel, built on the first call.
 */
#include "kernel/kernel_default.h"

Kernel& kernelDefault() {
  static Kernel kernel;
  return kernel;
}
