// Command pages (viewer/run_cmds.h).
#include "viewer/commands/run_cmds.h"

#include <algorithm>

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
constexpr char kQuestion[] = "Run them? Enter runs them, Esc skips them.";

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

}  // namespace

int runDialogOpen(Session& s, const std::vector<RunRecord>& records) {
  std::vector<std::string> lines;
  for (const RunRecord& r : records)
    for (const std::string& c : r.commands) {
      std::string shown = strShowable(c);
      if (r.row >= 0 && &c == &r.commands.front()) shown = "(row " + std::to_string(r.row) + ")" + shown;
      lines.push_back(shown);
    }
  const std::string file = databaseFile(s);
  // Wide enough for the question, the file name and the commands, as the
  // screen allows (longer lines are cut with "...").
  std::size_t longest = std::max<std::size_t>(file.size() + 3, sizeof kQuestion);
  for (const std::string& l : lines) longest = std::max(longest, l.size() + 2);
  const int width = std::clamp(static_cast<int>(longest) + 4, 48, std::max(vidCols(s.ui) - 4, 48));
  // Rows: frame, heading, file, rule, the commands, rule, question, buttons.
  const int room = std::max(vidRows(s.ui) - 10, 1);
  int shown = static_cast<int>(lines.size());
  if (shown > room) shown = room - 1;
  const bool more = shown < static_cast<int>(lines.size());
  const int height = 6 + shown + (more ? 1 : 0) + 1;
  if (dlgStandard(s.ui, kDialogTitle, height, width, dlgOkCancelButtons) == 0) return 0;
  int row = 1;
  dlgLine(s.ui, "This page runs commands of the database", row++, dlgAlignLeft);
  dlgLine(s.ui, ("  " + file + ":").c_str(), row++, dlgAlignLeft);
  dlgLine(s.ui, "-", row++, dlgAlignLeft);
  for (int i = 0; i < shown; ++i) dlgLine(s.ui, ("  " + lines[i]).c_str(), row++, dlgAlignLeft);
  if (more) {
    const std::string rest = "  ... and " + std::to_string(lines.size() - shown) + " more";
    dlgLine(s.ui, rest.c_str(), row++, dlgAlignLeft);
  }
  dlgLine(s.ui, "-", row++, dlgAlignLeft);
  dlgLine(s.ui, kQuestion, row, dlgAlignCentre);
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
  if (runDialogOpen(s, records) == 0) return Answer::refuse;
  Answer answer = Answer::refuse;
  for (;;) {
    const int key = dlgWait(s.ui);
    if (key == keyEnter) answer = Answer::run;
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
