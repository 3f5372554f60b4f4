// Helpers of the dialog and error-box tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ui/vid.h"

// `s` n times (box-drawing characters are several bytes each).
inline std::string repeat(const char* s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Whether `box` is (left, top, right, bottom); on failure says what it is.
inline ::testing::AssertionResult boxIs(const VidRect& box, int left, int top, int right, int bottom) {
  if (box.left == left && box.top == top && box.right == right && box.bottom == bottom)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "box is (" << int(box.left) << ", " << int(box.top) << ", "
                                       << int(box.right) << ", " << int(box.bottom) << "), expected ("
                                       << left << ", " << top << ", " << right << ", " << bottom << ")";
}
