// Command pages (viewer/run_cmds.h).
#include "viewer/commands/run_cmds.h"

#include <algorithm>
#include <string_view>

#include "dos/dos.h"
#include "kernel/db.h"
#include "text/str.h"
#include "ui/dlg.h"
#include "ui/kbdkeys.h"
#include "ui/menu.h"
#include "ui/mou.h"
#include "ui/vid.h"
#include "viewer/loop/cmd.h"
#include "viewer/window/buttons.h"
#include "viewer/window/pagewin.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewer.h"

namespace {

// A record is read with this room: at most 131 characters.
constexpr std::size_t kRecordRoom = 132;
constexpr std::size_t kComspecRoom = 128;
constexpr int kNotRun = runNotRun;
constexpr char kDialogTitle[] = "Run Commands";
constexpr char kHeading[] = "This page runs commands of the database";
constexpr char kQuestion[] = "Run them? Enter runs them, Esc skips them.";
constexpr char kCannotShow[] = "They cannot be shown whole: Esc skips them.";
// The dialog's width on any screen: the commands wrap within it.
constexpr int kNarrowest = 20;
constexpr int kWidest = 200;

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The database's file name, for the dialog.
std::string databaseFile(Session& s) {
  DbInfo info{};
  if (dbGetInfo(s.kernel, &info) != dbOk || info.path == nullptr) return "";
  char name[kDosPathMax];
  pathFileName(name, info.path, sizeof name - 1);
  return strShowable(name);
}

// A command's dialog lines, lineWidth wide: every character of it, cut
// into pieces after the first line's room, the pieces after the first
// indented further so that they read as its continuation.
std::vector<std::string> wrapCommand(const std::string& text, std::size_t lineWidth) {
  const std::size_t first = lineWidth > 3 ? lineWidth - 2 : 1;
  const std::size_t next = lineWidth > 5 ? lineWidth - 4 : 1;
  std::vector<std::string> lines{"  " + text.substr(0, first)};
  for (std::size_t at = first; at < text.size(); at += next) lines.push_back("    " + text.substr(at, next));
  return lines;
}

// A sentence in lines of at most lineWidth characters, broken at spaces
// where it can be.
std::vector<std::string> wrapWords(std::string_view text, std::size_t lineWidth) {
  std::vector<std::string> lines;
  while (text.size() > lineWidth && lineWidth > 0) {
    std::size_t cut = text.rfind(' ', lineWidth);
    if (cut == std::string_view::npos || cut == 0) cut = lineWidth;
    lines.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  if (!text.empty() || lines.empty()) lines.emplace_back(text);
  return lines;
}

}  // namespace

int runDialogOpen(Session& s, const std::vector<RunRecord>& records, bool* whole) {
  std::vector<std::string> commands;
  for (const RunRecord& r : records)
    for (const std::string& c : r.commands) {
      std::string shown = strShowable(c);
      if (r.row >= 0 && &c == &r.commands.front()) shown = "(row " + std::to_string(r.row) + ")" + shown;
      commands.push_back(shown);
    }
  const std::string file = databaseFile(s);
  // Wide enough for the question, the file name and the commands, as the
  // screen allows; a command longer than a line goes on over the next ones.
  std::size_t longest = std::max<std::size_t>(file.size() + 3, sizeof kQuestion);
  for (const std::string& l : commands) longest = std::max(longest, l.size() + 2);
  const int widest = std::clamp(vidCols(s.ui) - 4, kNarrowest, kWidest);
  const int width = std::clamp(static_cast<int>(longest) + 4, std::min(48, widest), widest);
  const std::size_t lineWidth = static_cast<std::size_t>(width - 4);
  const std::vector<std::string> heading = wrapWords(kHeading, lineWidth);
  const std::vector<std::string> fileLines = wrapCommand(file + ":", lineWidth);
  const std::vector<std::string> asking = wrapWords(kQuestion, lineWidth);
  const std::vector<std::string> refusing = wrapWords(kCannotShow, lineWidth);
  // Rows: frame, heading, file, rule, the commands, rule, question, buttons;
  // the box leaves three rows of the screen free.
  const int fixed = 4 + static_cast<int>(heading.size() + fileLines.size() +
                                         std::max(asking.size(), refusing.size()));
  const int room = std::max(vidRows(s.ui) - 3 - fixed, 1);
  std::vector<std::vector<std::string>> wrapped;
  int rows = 0;
  for (const std::string& c : commands) {
    wrapped.push_back(wrapCommand(c, lineWidth));
    rows += static_cast<int>(wrapped.back().size());
  }
  // What cannot be shown whole does not run: the commands that fit are
  // shown, the count of the others, and the question only refuses.
  const bool all = rows <= room;
  std::size_t shown = wrapped.size();
  if (!all) {
    shown = 0;
    for (int used = 0; shown < wrapped.size() && used + static_cast<int>(wrapped[shown].size()) <= room - 1;
         ++shown)
      used += static_cast<int>(wrapped[shown].size());
    rows = 0;
    for (std::size_t i = 0; i < shown; ++i) rows += static_cast<int>(wrapped[i].size());
  }
  if (whole) *whole = all;
  const std::vector<std::string>& question = all ? asking : refusing;
  const int height = 4 + static_cast<int>(heading.size() + fileLines.size()) + rows + (all ? 0 : 1) +
                     static_cast<int>(question.size());
  if (dlgStandard(s.ui, kDialogTitle, height, width, all ? dlgOkCancelButtons : dlgCancelButton) == 0)
    return 0;
  int row = 1;
  for (const std::string& line : heading) dlgLine(s.ui, line.c_str(), row++, dlgAlignLeft);
  for (const std::string& line : fileLines) dlgLine(s.ui, line.c_str(), row++, dlgAlignLeft);
  dlgLine(s.ui, "-", row++, dlgAlignLeft);
  for (std::size_t i = 0; i < shown; ++i)
    for (const std::string& line : wrapped[i]) dlgLine(s.ui, line.c_str(), row++, dlgAlignLeft);
  if (!all) {
    const std::string rest = "  ... and " + std::to_string(wrapped.size() - shown) + " more";
    dlgLine(s.ui, rest.c_str(), row++, dlgAlignLeft);
  }
  dlgLine(s.ui, "-", row++, dlgAlignLeft);
  for (const std::string& line : question) dlgLine(s.ui, line.c_str(), row++, dlgAlignCentre);
  return 1;
}

namespace {

enum class Answer { run, refuse, leave };

// True for a key that leaves the viewer on a page: a button's (F10, Alt
// plus its hot letter) or a menu item's shortcut whose command is leave.
bool leavesViewer(Session& s, int key) {
  if (btnLookup(s, key) == viewCmdLeave) return true;
  const int id = menuFindKey(s.ui, key);
  return id >= 0 && menuItemCmd(s.ui, id) == viewCmdLeave;
}

// The dialog before the commands run. Enter or the OK button runs them;
// Esc, the Cancel button and the right button refuse; a key that leaves the
// viewer on a page leaves it from here too; other keys are no answer.
Answer askToRun(Session& s, const std::vector<RunRecord>& records) {
  bool whole = false;
  if (runDialogOpen(s, records, &whole) == 0) return Answer::refuse;
  Answer answer = Answer::refuse;
  for (;;) {
    const int key = dlgWait(s.ui);
    // Without every command shown whole, Enter (the Cancel button's code
    // too) refuses like Esc.
    if (key == keyEnter) answer = whole ? Answer::run : Answer::refuse;
    else if (key == keyEsc) answer = Answer::refuse;
    else if (leavesViewer(s, key)) answer = Answer::leave;
    else continue;
    break;
  }
  dlgClose(s.ui);
  return answer;
}

}  // namespace

bool runParseRecord(const char* value, RunRecord& out) {
  out = RunRecord{};
  if (value == nullptr || value[0] == '\0') return false;
  const std::string rest = value + 1;
  switch (value[0]) {
    case 'N': out.commands = {rest}; return true;
    case 'Q': out.commands = {rest + runQuietTail}; return true;
    case 'C': out.commands = {runClearCommand, rest}; return true;
    case 'P': out.commands = {rest, runPauseCommand}; return true;
    case 'A': {
      if (strLength(value) < 3) return false;
      const int hi = hexDigit(value[1]), lo = hexDigit(value[2]);
      if (hi < 0 || lo < 0) return false;
      out.row = hi * 16 + lo;
      out.commands = {std::string(value + 3)};
      return true;
    }
    default: return false;
  }
}

std::vector<RunRecord> runPageRecords(Session& s) {
  std::vector<RunRecord> records;
  char key[] = "_rA";
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    key[2] = letter;
    char value[kRecordRoom] = "";
    if (dbGetPageValue(s.kernel, value, key, sizeof value) != dbOk) break;
    RunRecord r;
    if (runParseRecord(value, r)) records.push_back(std::move(r));
  }
  return records;
}

std::string runCommandProcessor() {
  char comspec[kComspecRoom] = "";
  if (envGet("COMSPEC", comspec, sizeof comspec) && comspec[0] != '\0') return comspec;
  return "/bin/sh";
}

int runCommand(Session& /*s*/, const char* text) {
  return dosShellRun(runCommandProcessor().c_str(), text);
}

int runPageCommands(Session& s) {
  PageInfo info{};
  if (dbGetPageInfo(s.kernel, &info) != dbOk || (info.flags & dbPageCommand) == 0 ||
      s.view.residentPresent)
    return kNotRun;
  const std::vector<RunRecord> records = runPageRecords(s);
  if (records.empty()) return viewCmdBack;
  const std::uint8_t choice = s.config.strings.runCommands;
  if (choice == cfgRunNever) return kNotRun;
  if (choice != cfgRunAlways) {
    const Answer answer = askToRun(s, records);
    if (answer == Answer::leave) return viewCmdLeave;
    if (answer == Answer::refuse) return kNotRun;
  }

  mouHide(s.ui);
  pcHandBack(s.pc);
  bool ok = true;
  for (const RunRecord& r : records) {
    if (r.row >= 0) pcHandBackCursor(s.pc, r.row, 0);
    for (const std::string& c : r.commands)
      if (runCommand(s, c.c_str()) != 0) {
        ok = false;
        break;
      }
    if (!ok) break;
  }
  pcTakeBack(s.pc);
  // A command that changed the terminal's size leaves the window to follow
  // it; either way the whole window is drawn again.
  viewTakeResize(s);
  if (viewWindowFits(s)) winDrawFrame(s, viewPageView(s));
  vidHideCursor(s.ui);
  mouShow(s.ui);
  return ok ? viewCmdBack : kNotRun;
}
