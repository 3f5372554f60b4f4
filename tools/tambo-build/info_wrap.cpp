#include "info_wrap.h"

#include <algorithm>

namespace tb {
namespace {

bool inside(const std::vector<std::pair<int, int>>& keep, std::size_t at) {
  const int c = static_cast<int>(at);
  return std::any_of(keep.begin(), keep.end(), [c](const auto& k) { return c > k.first && c < k.second; });
}

// The break for the piece that starts at `from` and may take `room`
// characters: the offset of the space it ends before, or npos.
std::size_t breakAt(const std::string& text, std::size_t from, std::size_t first, std::size_t room,
                    const std::vector<std::pair<int, int>>& keep) {
  const std::size_t limit = std::min(text.size(), from + room);
  std::size_t any = std::string::npos;
  // A space at `limit` itself still lets the piece end inside the width.
  for (std::size_t b = limit; b > first; --b) {
    if (b >= text.size() || text[b] != ' ' || text[b - 1] == ' ') continue;
    if (!inside(keep, b)) return b;
    if (any == std::string::npos) any = b;
  }
  return any;
}

}  // namespace

std::vector<InfoPiece> infoWrapLine(const std::string& text, std::size_t width,
                                    const std::vector<std::pair<int, int>>& keep, std::size_t hang) {
  std::vector<InfoPiece> out;
  if (width == 0) {
    const std::size_t count = std::max<std::size_t>(1, (text.size() + infoLineMax - 1) / infoLineMax);
    for (std::size_t s = 0; s < count; ++s)
      out.push_back({s * infoLineMax, std::min(text.size(), (s + 1) * infoLineMax), 0});
    return out;
  }
  const std::size_t lead = std::min(text.find_first_not_of(' '), text.size());
  // The continuation's indent leaves at least half the width for text.
  const std::size_t indent = hang != 0 && hang <= width / 2 ? hang : std::min(lead, width / 2);
  std::size_t from = 0, prefix = 0;
  for (;;) {
    const std::size_t room = width - prefix;
    if (text.size() - from <= room) {
      out.push_back({from, text.size(), prefix});
      break;
    }
    // The first piece never breaks inside its own indentation.
    const std::size_t first = from == 0 ? lead : from;
    std::size_t end = breakAt(text, from, first, room, keep);
    std::size_t next = end;
    if (end == std::string::npos) {
      // No space inside the width: the piece goes on to the next space, as
      // far as a line holds.
      const std::size_t most = std::min(text.size(), from + (infoLineMax - prefix));
      end = text.find(' ', from + room);
      if (end == std::string::npos || end > most) end = most;
      next = end;
    }
    while (end > from && text[end - 1] == ' ') --end;
    out.push_back({from, end, prefix});
    while (next < text.size() && text[next] == ' ') ++next;
    if (next >= text.size()) break;
    from = next;
    prefix = indent;
  }
  return out;
}

std::string infoPieceText(const std::string& text, const InfoPiece& piece) {
  return std::string(piece.indent, ' ') + text.substr(piece.from, piece.to - piece.from);
}

}  // namespace tb
