// The page builder: coded panel lines and the built page.
#include "viewer/pages/genpage.h"

#include <cstring>

#include "text/str.h"
#include "viewer/loop/session.h"

namespace {

// Code page 437 characters of the panel.
constexpr char kShade = '\xB1';   // medium shade
// These bytes go into the pool without literal: they are neither 0 to 5 nor 0xFF, so they need no
// escape.
constexpr char kLight = '\xB0';   // light shade
constexpr char kFull = '\xDB';    // full block
constexpr char kUpper = '\xDF';   // upper half block
constexpr char kLower = '\xDC';   // lower half block
constexpr char kRule = '\xC4';    // horizontal line

constexpr std::size_t kTitleMax = 61;

void put(GenPage& g, const char* text) { g.pool += text; }
// Each piece takes three bytes: the code 1, the count and the character. A run of 300 becomes one
// of 255 and one of 45; for n of 0 or less nothing is added.
void run(GenPage& g, int n, char c) {
  // A run of at most 255 characters per code.
  while (n > 0) {
    const int k = n > 255 ? 255 : n;
    g.pool += '\x01';
    g.pool += static_cast<char>(k);
    g.pool += c;
    n -= k;
  }
}
// A text character as a coded byte: 0xFF and the codes 1 to 5 go through the
// escape code so that they show as themselves.
void literal(GenPage& g, char c) {
  // Compared as unsigned, since a signed char would hold 0xFF as -1 and the high letters as
  // negative numbers. A NUL turns into a space because it would end the coded line.
  const auto b = static_cast<unsigned char>(c);
  if (b == 0) {
    g.pool += ' ';
    return;
  }
  if (b <= 5 || b == 0xFF) g.pool += '\xFF';
  g.pool += c;
}
void end(GenPage& g) {
  g.pool += '\0';
  ++g.lines;
}

}  // namespace

// A window of 80 columns gives a panel of 68. The edges and shade around it add 10, so that every
// coded row is 78 wide.
int genPanelWidth(int width) { return width - 12; }

void genShade(GenPage& g) {
  run(g, 3, kShade);
  run(g, g.w, kShade);
  run(g, 7, kShade);
  end(g);
}

// The right side has shade only: the panel's shadow begins one row lower, in genLine.
void genTop(GenPage& g) {
  run(g, 2, kShade);
  put(g, "\xDB");
  run(g, g.w, kUpper);
  put(g, "\xDB");
  run(g, 6, kShade);
  end(g);
}

void genClose(GenPage& g) {
  run(g, 2, kShade);
  g.pool += kFull;
  run(g, g.w, kLower);
  g.pool += kFull;
  run(g, 2, kLight);
  run(g, 4, kShade);
  end(g);
  run(g, 3, kShade);
  // The shadow under the panel ends under the shadow on its right.
  run(g, g.w, kLight);
  run(g, 3, kLight);
  run(g, 4, kShade);
  end(g);
  genShade(g);
}

int genStart(Session& s, GenPage& g, int maxLinks, int maxHighlights, std::size_t poolSize) {
  g = GenPage{};
  g.w = genPanelWidth(s.view.live.window.width);
  // genLine computes w - 1 as an unsigned number, so a width below 1 must not get past this point.
  if (g.w < 1) return dbNoMemory;
  try {
    g.pool.reserve(poolSize);
    g.links.reserve(static_cast<std::size_t>(maxLinks));
    g.highlights.reserve(static_cast<std::size_t>(maxHighlights));
  } catch (const std::bad_alloc&) {
    return dbNoMemory;
  }
  genShade(g);
  genTop(g);
  return dbOk;
}

int genLine(GenPage& g, const char* text, int mode) {
  run(g, 2, kShade);
  g.pool += kFull;
  const std::size_t len = std::strlen(text);
  const auto w = static_cast<std::size_t>(g.w);
  if (len == 0) {
    run(g, g.w, ' ');
  } else if (std::strcmp(text, "-") == 0) {
    run(g, g.w, kRule);
  } else if (mode == genCentre) {
    const std::size_t shown = len < w ? len : w;
    // An odd column goes to the right: 13 characters in a panel of 68 leave 55, 27 before the text
    // and 28 after it.
    const std::size_t before = (w - shown) / 2;
    run(g, static_cast<int>(before), ' ');
    for (std::size_t i = 0; i < shown; ++i) literal(g, text[i]);
    run(g, static_cast<int>(w - shown - before), ' ');
  } else {
    const std::size_t room = w - 1;
    const std::size_t shown = len < room ? len : room;
    for (std::size_t i = 0; i < shown; ++i) literal(g, text[i]);
    run(g, static_cast<int>(room - shown + 1), ' ');
  }
  g.pool += kFull;
  run(g, 2, kLight);
  run(g, 4, kShade);
  end(g);
  return dbOk;
}

int genLink(GenPage& g, const char* text, int mode, int target) {
  // Taken before genLine, which counts g.lines up. The link's span depends on the panel and not on
  // the text, so a short label is covered together with the blanks around it.
  const int line = g.lines;
  genLine(g, text, mode);
  g.links.push_back({static_cast<std::int16_t>(line), 4, static_cast<std::int16_t>(g.w - 2), 0,
                     static_cast<std::int16_t>(target)});
  return dbOk;
}

int genHighlight(GenPage& g, const char* text, int mode, int kind) {
  const int line = g.lines;
  genLine(g, text, mode);
  g.highlights.push_back({static_cast<std::int16_t>(line), 4, static_cast<std::int16_t>(g.w - 1),
                          static_cast<std::int16_t>(kind), 0});
  return dbOk;
}

int genFinish(Session& s, GenPage& g, int code, const char* title, bool fill) {
  genClose(g);
  if (fill) {
    // Read after genClose, so the three closing lines count: with 23 visible and 15 built, 8 shade
    // lines are added. A longer page gets none.
    const int visible = s.winLayout.visibleLines;
    while (g.lines < visible) genShade(g);
  }
  char cut[dbLineMax] = "";
  strCopyMax(cut, title, sizeof cut - 1);
  strFitEllipsis(cut, kTitleMax);
  // A negative command code is passed as its 16-bit pattern, for example -30 as 65506.
  const int rc = dbBuildPage(s.kernel, static_cast<std::uint16_t>(code), cut,
                             static_cast<int>(g.links.size()), g.links.data(),
                             static_cast<int>(g.highlights.size()), g.highlights.data(), g.lines,
                             g.pool.data());
  // The page is emptied on failure too, its width included; genStart has to come before any
  // further line.
  g = GenPage{};
  return rc;
}
