#include "resident/lookup.h"

#include <vector>

#include "ui/tmr.h"
#include "ui/ui.h"
#include "ui/vid.h"

namespace {

bool isWordChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A NUL cell is never a delimiter (string_view::find would not match it
// anyway, but say so).
bool inSet(unsigned char c, const std::string& set) {
  return c != 0 && set.find(static_cast<char>(c)) != std::string::npos;
}

}  // namespace

LookupSpan lookupScanRow(std::string_view row, int col, const LookupDelims& delims) {
  const int width = static_cast<int>(row.size());
  if (col < 0 || col >= width) return {};
  auto at = [&row](int c) { return static_cast<unsigned char>(row[static_cast<std::size_t>(c)]); };
  int steps = 0;
  while (!isWordChar(at(col))) {
    if (steps >= lookupMaxSteps || col == 0) return {};
    ++steps;
    --col;
  }
  while (!inSet(at(col), delims.left)) {
    if (steps >= lookupMaxSteps || col == 0) break;
    ++steps;
    --col;
  }
  // Ends at the latest on the word character step 1 stopped on.
  while (!isWordChar(at(col))) ++col;
  LookupSpan span{col, 0};
  while (col < width && span.count < lookupMaxTaken && !inSet(at(col), delims.right)) {
    ++span.count;
    ++col;
  }
  return span;
}

std::string lookupSpanText(std::string_view row, LookupSpan span) {
  if (span.count <= 0 || span.col < 0 || static_cast<std::size_t>(span.col) >= row.size()) return {};
  std::string text(row.substr(static_cast<std::size_t>(span.col), static_cast<std::size_t>(span.count)));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string lookupAtCursor(Ui& ui, const LookupDelims& delims) {
  uint16_t shape = 0, pos = 0;
  vidGetCursor(ui, &shape, &pos);
  const int row = pos >> 8;
  const int col = pos & 0xFF;
  const int width = vidCols(ui);
  if (row < 0 || row >= vidRows(ui) || width <= 0) return {};
  std::string chars(static_cast<std::size_t>(width), ' ');
  std::vector<uint16_t> cells(static_cast<std::size_t>(width));
  for (int c = 0; c < width; ++c) {
    cells[static_cast<std::size_t>(c)] = vidGetCell(ui, row, c);
    chars[static_cast<std::size_t>(c)] = static_cast<char>(cells[static_cast<std::size_t>(c)] & 0xFF);
  }
  const LookupSpan span = lookupScanRow(chars, col, delims);
  for (int i = 0; i < span.count; ++i) {
    const int c = span.col + i;
    vidSetAttrs(ui, row, c, 1, lookupInverse(static_cast<uint8_t>(cells[static_cast<std::size_t>(c)] >> 8)));
    tmrDelay(ui, lookupShowMs);
  }
  return lookupSpanText(chars, span);
}
