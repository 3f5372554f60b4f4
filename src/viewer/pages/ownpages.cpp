// The file list, history list, About and text file pages.
#include "viewer/pages/ownpages.h"

#include <cstring>
#include <vector>

#include "dos/dos.h"
#include "dos/heap.h"
#include "features/filelist.h"
#include "features/fileopen.h"
#include "features/visited.h"
#include "kernel/db.h"
#include "text/cp437.h"
#include "text/str.h"
#include "ui/vid.h"
#include "viewer/loop/cmd.h"
#include "viewer/pages/genpage.h"
#include "viewer/window/pageview_viewer.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewer.h"

namespace {

// A line of this many characters or more is cut.
constexpr int kLongLine = 132;
// The smallest reading piece, so that reading always moves on.
constexpr std::size_t kMinPiece = 256;
constexpr std::size_t kTitleRoom = 62;

// One display byte into the line: bytes that are text codes go through the
// escape code.
void putByte(std::string& line, std::uint8_t b) {
  if (b <= 5) b = ' ';
  if (b == 1 || b == 0xFF) line += '\xFF';
  line += static_cast<char>(b);
}

// The code point of the UTF-8 sequence at in[i] (valid, checked before) and
// its length.
char32_t utf8At(const std::uint8_t* in, std::size_t size, std::size_t i, std::size_t* len) {
  const std::uint8_t b = in[i];
  int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  if (i + static_cast<std::size_t>(n) > size) {
    *len = size - i;
    return U'?';
  }
  char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k < n; ++k) cp = (cp << 6) | (in[i + static_cast<std::size_t>(k)] & 0x3F);
  *len = static_cast<std::size_t>(n);
  return cp;
}

// Reads count bytes at offset; false when they cannot be read.
bool readAt(int h, std::uint32_t offset, std::uint8_t* buf, std::size_t count) {
  if (dosSeek32(h, static_cast<std::int32_t>(offset), 0) != 0) return false;
  std::size_t done = 0;
  while (done < count) {
    std::size_t got = 0;
    if (dosRead(h, buf + done, count - done, &got) != 0 || got == 0) return false;
    done += got;
  }
  return true;
}

// Appends the coded lines of g (after its first two) to the current page.
int appendClosing(Session& s, bool partial) {
  GenPage g;
  g.w = genPanelWidth(s.view.live.window.width);
  genShade(g);
  genTop(g);
  genLine(g, partial ? "(partial file)" : "End of File", genCentre);
  genClose(g);
  return dbAppendText(s.kernel, g.lines, g.pool.data(), static_cast<std::uint16_t>(g.pool.size()));
}

// Builds the text file page of the current file; false when it cannot be
// built or the file cannot be opened.
bool textBuild(Session& s) {
  const CurrentFile& cf = s.features.current;
  if (!cf.open || cf.kind != fileKindText) return false;
  GenPage g;
  if (genStart(s, g, 1, 0, 1596) != dbOk) return false;
  const std::string head = std::string("Text File: ") + cf.path;
  genLine(g, head.c_str(), genCentre);
  genLine(g, "-", genLeft);
  genLink(g, "<< Go Back >>", genCentre, viewCmdBack);
  char title[kTitleRoom + 1] = "";
  strFormat(title, "<< File: %1 >>", cf.path, nullptr, nullptr, kTitleRoom);
  if (genFinish(s, g, viewCmdTextFile, title, false) != dbOk) return false;

  const int h = dosOpen(cf.path, 0);
  if (h < 0) return false;
  const std::uint32_t size = dosFileSize(h);
  const std::uint32_t block = s.view.live.kernelMemSize;
  const std::uint32_t limit = block - block / 4;
  const std::uint32_t amount = size < limit ? size : limit;
  bool partial = size > amount;

  std::size_t piece = heapLargest(s.heap);
  piece -= piece / 4;
  if (piece < kMinPiece) piece = kMinPiece;
  std::vector<std::uint8_t> buf(piece + 10);

  // Valid UTF-8 over the whole amount shown: then it is decoded.
  bool utf8 = true;
  {
    std::vector<std::uint8_t> all(amount);
    if (amount > 0 && !readAt(h, 0, all.data(), amount)) utf8 = false;
    else utf8 = textIsUtf8(all.data(), all.size(), partial);
  }

  const int cut = s.winLayout.textWidth < kLongLine ? s.winLayout.textWidth : kLongLine - 1;
  std::uint32_t consumed = 0;
  while (consumed < amount) {
    const std::size_t n = std::min<std::size_t>(piece, amount - consumed);
    const bool last = consumed + n == amount;
    if (!readAt(h, consumed, buf.data(), n)) {
      partial = true;
      break;
    }
    TextLines out;
    std::size_t used = textConvert(buf.data(), n, last, utf8, cut, out);
    if (used == 0) {
      // A piece with no line end at all: its text is one line, cut.
      out = TextLines{};
      used = textConvert(buf.data(), n, true, utf8, cut, out);
    }
    if (out.lines > 0 &&
        dbAppendText(s.kernel, out.lines, out.text.data(),
                     static_cast<std::uint16_t>(out.text.size())) != dbOk) {
      partial = true;
      break;
    }
    consumed += static_cast<std::uint32_t>(used);
    if (used == 0) break;
  }
  dosClose(h);
  appendClosing(s, partial);
  return true;
}

}  // namespace

bool textIsUtf8(const std::uint8_t* in, std::size_t size, bool cutAtEnd) {
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t b = in[i];
    int n = 0;
    char32_t min = 0;
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF) n = 2, min = 0x80;
    else if (b >= 0xE0 && b <= 0xEF) n = 3, min = 0x800;
    else if (b >= 0xF0 && b <= 0xF4) n = 4, min = 0x10000;
    else return false;
    if (i + static_cast<std::size_t>(n) > size) {
      // Cut by the end of what is read: only the bytes there are checked.
      if (!cutAtEnd) return false;
      for (std::size_t k = i + 1; k < size; ++k)
        if ((in[k] & 0xC0) != 0x80) return false;
      return true;
    }
    char32_t cp = n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < n; ++k) {
      const std::uint8_t c = in[i + static_cast<std::size_t>(k)];
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

std::size_t textConvert(const std::uint8_t* in, std::size_t size, bool last, bool utf8, int cut,
                        TextLines& out) {
  if (last && size > 0 && in[size - 1] == 0x1A) --size;
  constexpr auto kLong = static_cast<std::size_t>(kLongLine);
  std::size_t used = 0;
  // The display bytes of the line so far; from kLong on the rest of the line
  // is dropped and the line is cut to cut characters.
  std::vector<std::uint8_t> shown;
  auto endLine = [&](std::size_t next) {
    const std::size_t keep = shown.size() >= kLong ? static_cast<std::size_t>(cut) : shown.size();
    for (std::size_t k = 0; k < keep && k < shown.size(); ++k) putByte(out.text, shown[k]);
    out.text += '\0';
    ++out.lines;
    shown.clear();
    used = next;
  };
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t b = in[i];
    if (b == '\n' || (b == '\r' && i + 1 < size && in[i + 1] == '\n')) {
      i += b == '\n' ? 1 : 2;
      endLine(i);
      continue;
    }
    if (b == '\t') {
      // To the next multiple of 8 columns.
      do shown.push_back(' ');
      while (shown.size() % 8 != 0 && shown.size() < kLong);
      ++i;
      continue;
    }
    auto show = [&](std::uint8_t d) {
      if (shown.size() < kLong) shown.push_back(d);
    };
    std::size_t len = 1;
    if (utf8 && b >= 0x80) {
      const char32_t cp = utf8At(in, size, i, &len);
      const int c = cp437FromUnicode(cp);
      if (c > 5) {
        show(static_cast<std::uint8_t>(c));
      } else {
        // No glyph: a readable stand-in, else '?'.
        const char* standIn = cp437StandIn(cp);
        for (const char* t = standIn ? standIn : "?"; *t != '\0'; ++t)
          show(static_cast<std::uint8_t>(*t));
      }
    } else {
      show(b);
    }
    i += len;
  }
  if (last && used < size) endLine(size);
  return last ? size : used;
}

std::optional<int> cmdTextFile(Session& s) {
  if (!textBuild(s)) {
    sndErrorBeep(s.ui);
    return viewCmdBack;
  }
  return showPage(s, viewCmdTextFile);
}

std::optional<int> cmdTextAgain(Session& s) {
  PageInfo info{};
  if (s.view.code == viewCmdTextFile && dbGetPageInfo(s.kernel, &info) == dbOk &&
      info.pageNumber == static_cast<std::uint16_t>(viewCmdTextFile))
    return showPage(s, viewCmdTextFile);
  return cmdTextFile(s);
}

bool viewOpenTextFile(Session& s, const char* path) {
  std::uint16_t need = 0;
  char title[kTextTitleRoom + 1] = "";
  if (isTextFile(path, &need, title) != 0) return false;
  const int index = fileListAdd(s.features.fileList, s.heap, title, path, need, fileKindText);
  // An entry of another file under the same title is not this one.
  return index >= 0 && std::strcmp(fileListPath(s.features.fileList, index), path) == 0 &&
         fileListKind(s.features.fileList, index) == fileKindText &&
         fileOpenEntry(viewPageView(s), s.features, s.kernel, s.config, s.heap, s.ui, index) == 0;
}

std::optional<int> cmdFileList(Session& s) {
  FileList& fl = s.features.fileList;
  fileListBuild(fl, s.config, s.heap, s.ui, true);
  const int open = fileCurrentIndex(s.features.current, fl, s.heap);
  const int count = fileListCount(fl);
  GenPage g;
  if (genStart(s, g, count + 2, 0, 133 * static_cast<std::size_t>(count + 2) + 685) != dbOk)
    return viewCmdBack;
  genLine(g, "", genCentre);
  const bool spaced = 2 * count + 3 < s.winLayout.visibleLines - 5;
  for (int i = 0; i < count; ++i) {
    const std::string text = std::string(i == open ? " \xFB  " : "    ") + fileListTitle(fl, i);
    genLink(g, text.c_str(), genLeft, i);
    if (spaced) genLine(g, "", genLeft);
  }
  // Beside the files found: every manual of the machine.
  genLink(g, "    Directory of every manual", genLeft, viewCmdDirectory);
  if (spaced) genLine(g, "", genLeft);
  genLine(g, "-", genLeft);
  genLink(g, "<< Go Back >>", genCentre, viewCmdBack);
  if (genFinish(s, g, viewCmdFileList, "<< File List >>", true) != dbOk) {
    sndErrorBeep(s.ui);
    return viewCmdBack;
  }
  const int r = showPage(s, viewCmdFileList);
  if (r < 0 || r >= count) return r;
  const bool text = fileListKind(fl, r) == fileKindText;
  if (fileOpenEntry(viewPageView(s), s.features, s.kernel, s.config, s.heap, s.ui, r) != 0) {
    sndErrorBeep(s.ui);
    return viewCmdBack;
  }
  return text ? static_cast<int>(viewCmdTextFile) : static_cast<int>(dbTopicHome);
}

std::optional<int> cmdHistoryList(Session& s) {
  const Visited& v = s.features.visited;
  FileList& fl = s.features.fileList;
  const int count = visitedCount(v);
  GenPage g;
  if (genStart(s, g, count + 1, 1, 133 * static_cast<std::size_t>(count) + 419) != dbOk)
    return viewCmdBack;
  genLine(g, "", genCentre);
  const auto a = static_cast<std::size_t>(g.w / 2 + g.w / 8);
  // A title cut or padded to a columns, behind one space.
  auto column = [a](const char* text) {
    std::string c(a + 1, '\0');
    strCopyMax(c.data(), text, a);
    strPadRight(c.data(), a);
    return " " + std::string(c.c_str());
  };
  genHighlight(g, (column("Topic") + "Hypertext Database Name").c_str(), genLeft, 1);
  genLine(g, "-", genLeft);
  for (int i = count - 1; i >= 0; --i) {
    const char* name = visitedDatabaseName(v, fl, i);
    const std::string text = column(visitedTitle(v, i)) + (name ? name : "");
    genLink(g, text.c_str(), genLeft, i);
  }
  genLine(g, "-", genLeft);
  genLink(g, "<< Go Back >>", genCentre, viewCmdBack);
  if (genFinish(s, g, viewCmdHistoryList, "<< History List >>", true) != dbOk) {
    sndErrorBeep(s.ui);
    return viewCmdBack;
  }
  const int r = showPage(s, viewCmdHistoryList);
  if (r < 0 || r >= count) return r;
  const int database = visitedDatabase(v, r);
  const int code = visitedCode(v, r);
  if (database >= 0 && database != fileCurrentIndex(s.features.current, fl, s.heap) &&
      fileOpenEntry(viewPageView(s), s.features, s.kernel, s.config, s.heap, s.ui, database) != 0) {
    sndErrorBeep(s.ui);
    return viewCmdBack;
  }
  return code;
}

std::optional<int> cmdAbout(Session& s) {
  const CurrentFile& cf = s.features.current;
  GenPage g;
  if (genStart(s, g, 1, 2, 3990) != dbOk) return viewCmdBack;
  genLine(g, cf.name, genCentre);
  if (cf.kind != fileKindText) {
    // The values of _cA, _cB, ... up to _cI, to the first that is missing.
    char key[] = "_cA";
    for (char c = 'A'; c <= 'I'; ++c) {
      key[2] = c;
      char value[256] = "";
      if (dbGetFileValue(s.kernel, value, key, sizeof value) != dbOk) break;
      genLine(g, value, genCentre);
    }
  }
  genLine(g, "-", genLeft);
  genLine(g, "Quillon System Version 2.01", genCentre);
  genLine(g, "", genCentre);
  genLink(g, "Press Enter to continue...", genCentre, viewCmdBack);
  if (genFinish(s, g, viewCmdAbout, "<< About This Hypertext Database >>", true) != dbOk) {
    sndErrorBeep(s.ui);
    return viewCmdBack;
  }
  return showPage(s, viewCmdAbout);
}
