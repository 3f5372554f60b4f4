// Print topic (viewer/print.h).
#include "viewer/commands/print.h"

#include <algorithm>
#include <vector>

#include "dos/dos.h"
#include "kernel/db.h"
#include "text/cp437.h"
#include "text/str.h"
#include "ui/dlg.h"
#include "ui/vid.h"
#include "ui/win.h"
#include "viewer/window/barline.h"
#include "viewer/window/pagewin.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewer.h"

namespace {

// A page line is read with this room: at most 130 characters.
constexpr std::uint16_t kLineRoom = 131;
constexpr std::size_t kFooterRoom = 90;

// The filter's table: code page 437 byte and its ASCII stand-in.
struct FilterEntry {
  unsigned char from;
  char to;
};
constexpr FilterEntry kFilter[] = {
    {7, 'o'},    {16, '>'},   {17, '<'},   {24, '^'},   {25, 'v'},   {26, '>'},   {27, '<'},
    {30, '^'},   {31, 'v'},   {179, '|'},  {186, '|'},  {201, '/'},  {188, '/'},  {218, '/'},
    {217, '/'},  {187, '\\'}, {200, '\\'}, {191, '\\'}, {192, '\\'}, {174, '<'},  {175, '>'},
    {196, '-'},  {205, '='},  {254, 'o'},  {249, '.'},  {250, '.'},
};

// The page's lines, the title block, the footer and the page breaks.
class TopicPrinter {
 public:
  TopicPrinter(Session& s, int handle)
      : s_(s), h_(handle), page_((s.view.live.flags & cfgFlagPrnFilter) ? prnBoxChars : prnMinimal) {}

  bool send(const char* text, bool filtered) {
    const bool ok = printText(h_, text, filtered ? page_ : prnRaw) == 0;
    if (!ok) failed_ = true;
    return ok;
  }
  // Whether any write failed.
  bool failed() const { return failed_; }

  // A text centred in the page window's text width, cut with "..." when
  // longer.
  std::string centred(const char* text) const {
    const std::size_t w = s_.winLayout.textWidth;
    std::vector<char> buf(std::max(w, strLength(text)) + 1, '\0');
    strCopy(buf.data(), text);
    strCenter(buf.data(), w);
    return buf.data();
  }

  void run() {
    int lines = s_.view.live.prnLines;  // L
    const char* title = s_.view.page.title != nullptr ? s_.view.page.title : "";
    send(centred(title).c_str(), true);
    send("\r\n \r\n", false);
    int used = 4;  // N: the title block counts as 4
    char footerValue[kFooterRoom + 1] = "";
    const bool footer = dbGetFileValue(s_.kernel, footerValue, "(c)", kFooterRoom) == dbOk;
    const std::string footerText = footer ? centred(footerValue) : std::string();
    if (footer && lines != 0) lines -= 2;
    const int count = s_.view.page.lineCount;
    for (int i = 0; i < count; ++i) {
      if (lines != 0 && used >= lines) {
        if (footer) {
          send("\r\n", false);
          send(footerText.c_str(), true);
        }
        send("\r\n\f", false);
        std::vector<char> next(s_.winLayout.textWidth + 1u, '\0');
        strFormat(next.data(), "%1 (continued...)", title, nullptr, nullptr, s_.winLayout.textWidth);
        send(next.data(), true);
        send("\r\n \r\n", false);
        used = 4;
      }
      char text[kLineRoom] = "";
      if (dbGetLine(s_.kernel, i, kLineRoom, text) != dbOk) break;
      if (!send(text, true)) break;
      send("\r\n", false);
      ++used;
    }
    if (lines != 0)
      while (used < lines && send("\r\n", false)) ++used;
    if (footer) {
      send("\r\n", false);
      send(footerText.c_str(), true);
    }
    if (lines != 0) send("\r\n\f", false);
  }

 private:
  Session& s_;
  int h_;
  PrnFilter page_;
  bool failed_ = false;
};

// After the beep of a failed print: the printer's name and why it failed,
// in a box that waits for a key. A name wider than the box shows its end.
void printFailureBox(Session& s, const char* name, const std::string& why) {
  std::string shown = strShowable(name);
  const int most = std::max(vidCols(s.ui) - 8, 20);
  const int longest = static_cast<int>(std::max({shown.size(), why.size(), std::size_t{20}}));
  const int width = std::min(std::max(longest + 4, 40), most + 4);
  if (static_cast<int>(shown.size()) > width - 4) shown = "..." + shown.substr(shown.size() - (width - 7));
  if (dlgStandard(s.ui, "Print Topic", 7, width, dlgOkButton) != 1) return;
  dlgLine(s.ui, "Cannot print to", 1, dlgAlignCentre);
  dlgLine(s.ui, shown.c_str(), 2, dlgAlignCentre);
  dlgLine(s.ui, why.c_str(), 3, dlgAlignCentre);
  dlgWait(s.ui);
  dlgClose(s.ui);
}

// Puts the page window and its bars back, and lets the handle go. A device
// handle (the printer's pipe) is closed too: only closing it hands the text
// to the print command. A failure beeps, then says why when why is given.
void printEnd(Session& s, int handle, bool failed, const std::string& why = {}) {
  if (failed) sndBeep(s.ui);
  winDrawFrame(s, viewPageView(s));
  if (handle >= 0) dosClose(handle);
  if (failed && !why.empty()) printFailureBox(s, s.view.live.prnName, why);
}

// The system's reason for the last failed file call.
std::string lastReason() {
  const int err = dosLastErrno();
  return err != 0 ? dosErrnoText(err) : std::string("The printer cannot be written.");
}

}  // namespace

unsigned char prnFilterByte(unsigned char byte, bool boxChars) {
  if (!boxChars) {
    const bool blank = (byte >= 7 && byte <= 15) || byte == 26 || byte == 27;
    return blank ? ' ' : byte;
  }
  for (const FilterEntry& e : kFilter)
    if (e.from == byte) return static_cast<unsigned char>(e.to);
  return byte < 32 || byte >= 128 ? '*' : byte;
}

std::string prnOutputBytes(const char* text, PrnFilter filter) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    const auto b = static_cast<unsigned char>(*p);
    if (filter == prnRaw) {
      out += static_cast<char>(b);
      continue;
    }
    const unsigned char c = prnFilterByte(b, filter == prnBoxChars);
    if (c >= 32 && c < 128)
      out += static_cast<char>(c);
    else
      utf8Append(out, cp437Unicode[c]);
  }
  return out;
}

int printText(int handle, const char* text, PrnFilter filter) {
  // One character at a time: a failed write stops after the last whole one.
  for (const char* p = text; *p != '\0'; ++p) {
    const char one[2] = {*p, '\0'};
    const std::string bytes = prnOutputBytes(one, filter);
    if (dosWrite(handle, bytes.data(), bytes.size()) != 0) return -1;
  }
  return 0;
}

std::optional<int> printTopicCommand(Session& s) {
  Settings& live = s.view.live;
  if (live.flags & cfgFlagPrintOff) return viewCmdBack;
  if (live.prnName[0] == '\0') strCopy(live.prnName, "PRN");
  const auto& command = s.config.printCommand;
  // A print file often sits in a folder others share: it is never written
  // through a link, nor when it is another user's there.
  const int h = dosOpenAppend(live.prnName, command);
  if (h < 0) {
    printEnd(s, -1, true, critCode() != 0 ? std::string() : lastReason());
    return viewCmdBack;
  }
  const bool device = dosIsDevice(h) != 0;
  if (device && dosOutputReady(h) == 0) {
    printEnd(s, h, true, "No print command (lp or lpr) could be started.");
    return viewCmdBack;
  }
  // A file takes a topic whole or not at all: a write that fails (the disk
  // full) cuts it back to its old end.
  const std::uint32_t oldEnd = device ? 0 : dosTell(h);
  char note[91];
  if (live.prnLines == 0) {
    strCopy(note, "(no page breaks)");
  } else {
    char lines[8];
    numToDec(lines, live.prnLines);
    strFormat(note, "(%1 lines per page)", lines, nullptr, nullptr, 90);
  }
  char status[134];
  strFormat(status, "Printing to '%1' %2", strShowable(live.prnName).c_str(), note, nullptr, 133);
  viewBarLine(s, status);
  pcFlush(s.pc);  // on the screen while the text goes out
  TopicPrinter printer(s, h);
  if (!printer.send(live.prnSetup, false) || !printer.send(" ", false)) {
    // A failure the disk-error question already showed needs no second box.
    const std::string why = critCode() != 0 ? std::string() : lastReason();
    if (!device) dosTruncate(h, oldEnd);
    printEnd(s, h, true, why);
    return viewCmdBack;
  }
  printer.run();
  if (printer.failed() && !device) dosTruncate(h, oldEnd);
  printEnd(s, h, false);
  return viewCmdBack;
}
