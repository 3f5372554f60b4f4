/*
 * Finds the word at a text cursor on one screen row, and separately lays out an edited command
 * line as a screen image with its own cursor. lookupAtCursor copies the cursor's row, lets
 * lookupScanRow choose a span on that copy, inverts the span's cells one at a time, and has
 * lookupSpanText cut out and trim the result. The scan and the text cutting work on plain
 * characters without touching the screen. No state is kept between calls.
 */
#include "resident/lookup.h"

#include <algorithm>
#include <vector>

#include "platform/screenimage.h"
#include "text/cp437.h"
#include "text/str.h"

#include "ui/tmr.h"
#include "ui/ui.h"
#include "ui/vid.h"

namespace {

// A NUL cell is never a delimiter (string_view::find would not match it
// anyway, but say so).
bool inSet(unsigned char c, const std::string& set) {
  return c != 0 && set.find(static_cast<char>(c)) != std::string::npos;
}

// The characters of UTF-8 text as code page 437 bytes; a malformed
// sequence is one '?' per byte.
std::string cp437FromUtf8(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length; 0 marks a stray continuation byte or F8h and above.
    // For C3h A9h the length is 2, cp starts as 3 and becomes 3 << 6 | 29h = E9h.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
      const std::size_t at = i + static_cast<std::size_t>(k);
      if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
        len = 0;
        break;
      }
      cp = cp << 6 | (static_cast<unsigned char>(text[at]) & 0x3F);
    }
    if (len == 0) {
      out += '?';
      // Only one byte is skipped, so decoding resumes at the very next byte and a valid character
      // after a broken sequence is kept.
      ++i;
      continue;
    }
    const int byte = cp < 0x20 ? -1 : cp < 0x7F ? static_cast<int>(cp) : cp437FromUnicode(cp);
    out += byte < 0 ? '?' : static_cast<char>(byte);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

}  // namespace

bool lookupLineImage(std::string_view line, int point, int rows, int cols, ScreenImage& out) {
  if (rows < 1 || rows > 255 || cols < 1 || cols > 255) return false;
  const std::string chars = cp437FromUtf8(line);
  const int length = static_cast<int>(chars.size());
  // Clamped against characters, not UTF-8 bytes: chars holds one byte per character.
  point = std::clamp(point, 0, length);
  // Keep the cursor on the row: a long line starts half a row before it.
  const int first = point < cols ? 0 : point - cols / 2;
  out = ScreenImage{};
  out.rows = rows;
  out.cols = cols;
  out.cells.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), 0x0720);
  for (int c = 0; c < cols && first + c < length; ++c)
    out.cells[static_cast<std::size_t>(c)] =
        static_cast<uint16_t>(0x0700 | static_cast<unsigned char>(chars[static_cast<std::size_t>(first + c)]));
  out.cursorRow = 0;
  // With cols 80 and point 100, first is 60 and the cursor lands in column 40.
  out.cursorCol = point - first;
  return true;
}

LookupSpan lookupScanRow(std::string_view row, int col, const LookupDelims& delims) {
  const int width = static_cast<int>(row.size());
  if (col < 0 || col >= width) return {};
  auto at = [&row](int c) { return static_cast<unsigned char>(row[static_cast<std::size_t>(c)]); };
  int steps = 0;
  while (!strIsWordChar(at(col))) {
    if (steps >= lookupMaxSteps || col == 0) return {};
    ++steps;
    --col;
  }
  // The step count carries on from the loop above. From column 12 of "see foo.bar, x" the scan
  // backs up to the r in 2 steps, reaches the space at column 3 after 9, and yields column 4,
  // count 7: "foo.bar".
  while (!inSet(at(col), delims.left)) {
    if (steps >= lookupMaxSteps || col == 0) break;
    ++steps;
    --col;
  }
  // Ends at the latest on the word character step 1 stopped on.
  while (!strIsWordChar(at(col))) ++col;
  LookupSpan span{col, 0};
  while (col < width && span.count < lookupMaxTaken && !inSet(at(col), delims.right)) {
    ++span.count;
    ++col;
  }
  return span;
}

std::string lookupSpanText(std::string_view row, LookupSpan span) {
  // substr shortens a count that runs past the end but throws for a start beyond it.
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
