// Fitting the lines of an Info manual to the page window's width: a line
// wider than the window is broken at spaces, each continuation indented as
// the line itself is; a stretch with no space to break at stays whole (up
// to the 132 characters a line holds), for the viewer to show by scrolling
// sideways.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tb {

// The characters a page line holds at most.
inline constexpr std::size_t infoLineMax = 132;

// One line of the output: the characters [from, to) of the source line,
// after `indent` spaces.
struct InfoPiece {
  std::size_t from = 0, to = 0;
  std::size_t indent = 0;
};

// The pieces `text` is shown as, `width` columns wide (0: no wrapping, the
// line cut every 132 characters). A break falls on the last space that
// keeps the piece inside the width, outside the column ranges [first,
// second) of `keep` (the links) when such a space exists; the spaces at a
// break are dropped. Where no space lies inside the width the piece runs on
// to the next space after it, at most 132 characters. `hang`, when not 0,
// is the column the continuations start at instead of the line's indent
// (a menu entry's description column), taken when it leaves at least half
// the width.
std::vector<InfoPiece> infoWrapLine(const std::string& text, std::size_t width,
                                    const std::vector<std::pair<int, int>>& keep = {},
                                    std::size_t hang = 0);

// The text of one piece.
std::string infoPieceText(const std::string& text, const InfoPiece& piece);

}  // namespace tb
