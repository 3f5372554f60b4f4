// The main routine, step by step: working heap, kernel block, configuration,
// options, screen, file list, initial database, viewer.
#include "startup/startup.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "dos/dos.h"
#include "dos/heap.h"
#include "features/filelist.h"
#include "features/fileopen.h"
#include "features/history.h"
#include "features/visited.h"
#include "kernel/db.h"
#include "platform/pc.h"
#include "platform/screenimage.h"
#include "platform/terminal.h"
#include "resident/lookup.h"
#include "resident/res_report.h"
#include "resident/resident.h"
#include "startup/cmdline.h"
#include "startup/hotkeycmd.h"
#include "startup/import.h"
#include "startup/librarycmd.h"
#include "startup/messages.h"
#include "startup/plainname.h"
#include "text/str.h"
#include "ui/errbox.h"
#include "ui/kbd.h"
#include "ui/mou.h"
#include "ui/vid.h"
#include "viewer/loop/cmd.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewer.h"

namespace {

// The kernel heap block: the largest a database may need.
constexpr std::uint32_t kKernelBlockSize = 65280;

void writeErr(const std::string& text) { conWriteErr(text.c_str()); }

// Everything start-up acquired, released in the opposite order on every way
// out.
class StartSession {
 public:
  explicit StartSession(Session& s) : s_(s) {}
  StartSession(const StartSession&) = delete;
  StartSession& operator=(const StartSession&) = delete;
  ~StartSession() {
    leaveScreen();
    if (viewerStarted_) viewerDone(s_);
    if (kernelBlock_) dosFree(kernelBlock_);
    histFree(s_.features.history, s_.heap);
    visitedClear(s_.features.visited, s_.heap);
    fileListClear(s_.features.fileList, s_.heap);
    heapReset(s_.heap);
  }

  void setKernelBlock(void* block) { kernelBlock_ = block; }
  void setViewerStarted() { viewerStarted_ = true; }

  // The terminal is ours from here until leaveScreen.
  void setScreenTaken() { screenTaken_ = true; }

  // Hides the pointer, resets the mouse driver, puts back the saved screen,
  // cursor and blink state, and gives the terminal back as it was found.
  void leaveScreen() {
    if (!screenTaken_) return;
    screenTaken_ = false;
    dlgReleaseScreenReports(s_.ui);
    mouHide(s_.ui);
    mouReset(s_.ui);
    vidRestoreScreen(s_.ui, 1);
    pcStop(s_.pc);
  }

 private:
  Session& s_;
  void* kernelBlock_ = nullptr;
  bool viewerStarted_ = false;
  bool screenTaken_ = false;
};

// The usage exit: an optional message, then the logo, the program name and
// the usage text. Exit code 1.
int usageExit(Session& s, const char* message) {
  if (message) writeErr(message);
  writeErr(startUsageText(s.progName));
  return startExitFail;
}

// The start-up failure exit of a viewer result code (after the screen was
// given back), with the line that says what is wrong when there is one.
int failureExit(StartSession& session, int code, const std::string& name,
                const std::string& detail = std::string()) {
  session.leaveScreen();
  std::string text = startFailureText(code, name);
  if (!detail.empty()) {
    if (text.back() != '\n') text += '\n';
    text += detail;
  }
  writeErr(text + "\n");
  return startExitFail;
}

// What is wrong with a file /M names that exists but cannot be opened as a
// database; empty when it does not exist.
std::string damageOf(const std::string& name) {
  if (name.empty() || !dosFileExists(name.c_str())) return std::string();
  std::uint16_t need = 0;
  const int rc = dbProbe(name.c_str(), &need, nullptr);
  return rc != dbOk ? dbReasonText(rc) : std::string();
}

// Whether the database kernel takes the file as a hypertext database.
bool probeDatabase(const std::string& name) {
  std::uint16_t need = 0;
  return dbProbe(name.c_str(), &need, nullptr) == 0 && need != 0;
}

bool sameNoCase(const char* a, const std::string& b) {
  return a && strCompareNoCase(a, b.c_str()) == 0;
}

// The file-list entry that /M names: by its path, its file name with
// extension, or its base name; -1 when none does.
int findListed(Session& s, const std::string& name) {
  for (int i = 0; i < fileListCount(s.features.fileList); ++i) {
    const char* path = fileListPath(s.features.fileList, i);
    if (!path) continue;
    char file[kDosPathMax];
    char base[kDosPathMax];
    pathFileName(file, path, sizeof file - 1);
    pathBaseName(base, path, sizeof base - 1);
    if (sameNoCase(path, name) || sameNoCase(file, name) || sameNoCase(base, name)) return i;
  }
  return -1;
}

// Whether name is an existing regular file that the file list takes as a
// text file (a device name or a directory is none).
bool isStartText(const std::string& name) {
  std::uint16_t need = 0;
  char title[kTextTitleRoom + 1];
  return dosFileExists(name.c_str()) && isTextFile(name.c_str(), &need, title) == 0;
}

// The file beside name whose name is name's file part plus ".tmb" with the
// letters in any case (file names are case-sensitive here, and a database
// may be called guide.tmb or GUIDE.TMB); empty when there is none.
std::string withExtensionOnDisk(const std::string& name) {
  const std::string wanted = name + ".tmb";
  const std::size_t slash = wanted.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : wanted.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? wanted : wanted.substr(slash + 1);
  DosDta dta;
  DosDta* const saved = dosGetDta();
  dosSetDta(&dta);
  std::string found;
  // The find matches without regard to case; a name with wildcards may
  // match other files, so the name found must equal the one wanted.
  for (int rc = dosFindFirst(wanted.c_str()); rc == 0 && found.empty(); rc = dosFindNext())
    if (strCompareNoCase(dta.name, file.c_str()) == 0) found = dir + dta.name;
  dosSetDta(saved);
  return found;
}

// The database to start with when none is named: the configured start-up
// file, else the first database of the file list, the others in their
// order in case it cannot be opened.
void chooseUnnamed(Session& s, const std::string& configured, std::string* chosen,
                   std::vector<std::string>* others) {
  if (!configured.empty()) {
    *chosen = configured;
    return;
  }
  for (int i = 0; i < fileListCount(s.features.fileList); ++i) {
    if (fileListKind(s.features.fileList, i) != fileKindDatabase) continue;
    if (chosen->empty())
      *chosen = fileListPath(s.features.fileList, i);
    else
      others->push_back(fileListPath(s.features.fileList, i));
  }
}

// The initial database of step 14: the /M name (as given, with ".Tmb" or
// ".tmb" in the letter case the file has, or found in the file list), else
// the one chosen without a name. A /M name of a text file (an existing one,
// or a text entry of the file list) goes into *text, the text file whose
// page is shown first; the database is then the one chosen without a name.
// False when /M names nothing usable.
bool chooseInitial(Session& s, const StartOptions& opts, const std::string& configured,
                   std::string* chosen, std::vector<std::string>* others, std::string* text) {
  chosen->clear();
  others->clear();
  text->clear();
  if (!opts.haveManName) {
    chooseUnnamed(s, configured, chosen, others);
    return true;
  }
  const std::string& name = opts.manName;
  if (name.empty()) return false;
  if (probeDatabase(name)) {
    *chosen = name;
    return true;
  }
  // The file named is opened before one whose name adds ".Tmb".
  if (isStartText(name)) {
    *text = pathFull(name);
    chooseUnnamed(s, configured, chosen, others);
    return true;
  }
  const std::string withExt = name + ".Tmb";
  if (probeDatabase(withExt)) {
    *chosen = withExt;
    return true;
  }
  if (const std::string onDisk = withExtensionOnDisk(name);
      !onDisk.empty() && probeDatabase(onDisk)) {
    *chosen = onDisk;
    return true;
  }
  const int listed = findListed(s, name);
  if (listed < 0) return false;
  if (fileListKind(s.features.fileList, listed) == fileKindText) {
    *text = pathFull(fileListPath(s.features.fileList, listed));
    chooseUnnamed(s, configured, chosen, others);
  } else {
    *chosen = fileListPath(s.features.fileList, listed);
  }
  return true;
}

// The start topic code of step 17; a text file named shows its page first.
int startTopicCode(Session& s, const StartOptions& opts, bool text) {
  if (text) return viewCmdTextFile;
  if (!opts.topicText.empty()) return viewCmdLookupTopic;
  if (opts.quiet) return dbTopicHome;
  return viewerTitlePage(s);
}

// The working heap and the kernel's block; the settings record starts with
// its defaults and the kernel's memory. False when there is no memory.
bool startTakeMemory(Session& s, StartSession& session, Settings& start) {
  heapInitDefault(s.heap);
  void* block = dosAlloc(kKernelBlockSize);
  if (!block) return false;
  session.setKernelBlock(block);
  cfgInitRecord(start);
  start.kernelMem = static_cast<std::uint8_t*>(block);
  start.kernelMemSize = static_cast<std::uint16_t>(kKernelBlockSize);
  return true;
}

// The screen's size as known before the terminal is taken over; the
// viewer fits the window to the real screen when it starts.
void startNoteScreenSize(Session& s, Settings& start, int& seenRows, int& seenCols) {
  seenRows = vidRows(s.ui);
  seenCols = vidCols(s.ui);
  start.window.height = static_cast<std::uint8_t>(seenRows);
  start.window.width = static_cast<std::uint8_t>(seenCols);
}

// The configuration and its start-up file: the name of the database it
// names, when that file still exists ("" otherwise). A file whose settings
// cannot be read leaves a line in notes.
std::string startLoadConfiguration(Session& s, Settings& start, std::string& notes) {
  cfgFindIniPath(s.config);
  if (const int rc = cfgLoadGlobal(s.config, s.heap, start); rc != 0)
    notes += "The settings in '" + strShowable(s.config.strings.iniPath) + "' are not read: " +
             (rc == 6 ? "the file is too large (1 MB or more)." : "the file cannot be read.") + "\n";
  std::string initialName;
  if (start.manStartupFile[0] != '\0') {
    if (dosFileExists(start.manStartupFile))
      initialName = start.manStartupFile;
    else
      start.manStartupFile[0] = '\0';
  }
  return initialName;
}

// The options, in order. An exit code when the program ends here: an
// invalid option, a usage request or --version.
std::optional<int> startReadCommandLine(Session& s, const StartEnv& env, Settings& start,
                                        StartOptions& opts, std::string& initialName) {
  bool version = false;
  const StartFileTest isFile = [](const std::string& w) { return dosFileExists(w.c_str()) != 0; };
  const std::vector<StartArg> args = startSplitWords(
      env.words, isFile, &version, [](const std::string& w) { return dosDirExists(w.c_str()) != 0; });
  switch (startReadOptions(args, opts, [](char drive) { return dosFreeSpace(drive); })) {
    case startOptUsage:
      if (startAsksForHelp(env.words, isFile)) {
        // Asked for as a program's help on this system: standard output, 0.
        conWriteOut(startHelpText(s.progName).c_str());
        return startExitOk;
      }
      return usageExit(s, nullptr);
    case startOptInvalid: {
      const std::string word = startUnknownWord(
          env.words, isFile, [](const std::string& w) { return dosDirExists(w.c_str()) != 0; });
      if (word.empty()) return usageExit(s, startMsgInvalidOption);
      return usageExit(s, (startMsgInvalidOption + startUnknownOptionText(s.progName, word)).c_str());
    }
    case startOptNoSwap:
      return usageExit(s, startMsgNoSwap);
    case startOptAlready:
      // The caller answers "already installed".
      return std::nullopt;
    default:
      break;
  }
  if (version) {
    // The version is the one answer that goes to standard output, as a
    // program's version does on this system.
    conWriteOut(startLogo + 1);
    return startExitOk;
  }
  if (opts.blackWhite) start.flags |= cfgFlagBlackWhite;
  if (opts.haveManName) initialName = opts.manName;
  // A named FIFO, device or socket is no manual: refused as a missing file
  // is, while the user's own screen is still there.
  if (opts.haveManName && dosIsSpecialFile(opts.manName.c_str())) {
    writeErr(startFailureText(1, opts.manName) + "\n");
    return startExitFail;
  }
  return std::nullopt;
}

// Takes over the terminal and sets the screen up: the window, the mouse,
// the colours, the saved screen. An exit code when there is no terminal.
// Every message before this point reaches the user's own screen.
std::optional<int> startTakeScreen(Session& s, const StartEnv& env, const StartOptions& opts,
                                   StartSession& session, Settings& start, int seenRows,
                                   int seenCols) {
  // Installing quietly shows nothing: the viewer is started on the
  // machine without a terminal (each pop-up brings its own).
  const bool useTerminal = env.terminal && !(opts.install && opts.quiet);
  // A terminal that cannot place its cursor (TERM=dumb, or no TERM, as in an
  // editor's shell buffer) would receive the screen as a stream of escapes.
  std::string term;
  if (useTerminal && !pcTerminalTypeFits(&term)) {
    writeErr(startTerminalTypeText(s.progName, term));
    return startExitFail;
  }
  // Inside a terminal multiplexer the pane's contents can be read back
  // before the terminal is taken: they become the screen the viewer saves,
  // so that a window smaller than the screen sits over them.
  ScreenImage before;
  const bool captured = useTerminal && pcCapturePane(before);
  if (useTerminal && pcStartTerminal(s.pc, STDIN_FILENO, STDOUT_FILENO) != 0) {
    char text[200];
    strFormat(text, startMsgNotTerminal, s.progName.c_str(), nullptr, nullptr, sizeof text - 1);
    writeErr(std::string(text) + "\n");
    return startExitFail;
  }
  session.setScreenTaken();
  vidInit(s.ui);
  // No report may be written raw over the screen from here on.
  dlgHoldScreenReports(s.ui);
  // The working heap again, now with room for the saves of this screen.
  // Nothing lives in it yet: the configuration file was closed when it was
  // loaded.
  heapInitDefault(s.heap, heapSizeFor(vidRows(s.ui), vidCols(s.ui)));
  // A window as large as the screen seen before (the default, or a
  // full-screen window from the configuration) covers the real one.
  viewFitWindow(start.window, seenRows, seenCols, vidRows(s.ui), vidCols(s.ui));
  // The mouse, once the terminal (and its mouse reporting) is there.
  if (mouDetect(s.ui)) {
    mouSetPresent(s.ui, 1);
  } else {
    start.flags |= cfgFlagMouseIgnore;
    mouSetPresent(s.ui, 0);
  }
  if (vidAdapter(s.ui) == pcClassMono || (start.flags & cfgFlagBlackWhite)) {
    start.flags |= cfgFlagBlackWhite;
    std::memcpy(start.colors, cfgMonoDefaults, kColorCount);
  } else {
    std::memcpy(start.colors, cfgColorDefaults, kColorCount);
  }
  mouHide(s.ui);
  if (captured) pcLoadScreen(s.pc, before);
  vidSaveScreen(s.ui);
  vidSetBlink(s.ui, 1);
  vidHideCursor(s.ui);
  return std::nullopt;
}

// The initial database, put into the settings record, and the text file
// named instead of a database (empty: none); an exit code when none is
// found or its name does not fit the record. configured is the start-up
// file of the configuration that still exists.
std::optional<int> startChooseDatabase(Session& s, StartSession& session, const StartOptions& opts,
                                       const std::string& initialName,
                                       const std::string& configured, Settings& start,
                                       std::string& chosen, std::vector<std::string>& others,
                                       std::string& text, std::uint16_t& maxNeed) {
  // The search list and the file list, built silently.
  fileSearchListBuild(s.features.fileList, initialName.c_str());
  fileListBuild(s.features.fileList, s.config, s.heap, s.ui, false);
  if (!chooseInitial(s, opts, configured, &chosen, &others, &text))
    return failureExit(session, 1, opts.manName, damageOf(opts.manName));
  if (chosen.size() > static_cast<std::size_t>(kStartupFileRoom))
    return failureExit(session, 1, chosen);  // the record cannot hold the name
  strCopyMax(start.manStartupFile, chosen.c_str(), kStartupFileRoom);
  // The largest need is what a resident copy would keep; the list is built
  // again when a command needs it.
  maxNeed = fileListMaxNeed(s.features.fileList, s.config, s.heap, s.ui);
  fileListClear(s.features.fileList, s.heap);
  return std::nullopt;
}

// The viewer with the chosen database; the start code, and a history in
// which going back from the first page leads home and from there out of
// the viewer. The start code, or an exit code when the viewer cannot start.
// With no database named, a found one that cannot be opened is skipped for
// the next of the list (others); each skip leaves a line in notes. A text
// file named (text) is the first page of an ordinary run; the resident
// copy starts with its title page as it does whatever topic is named.
std::optional<int> startViewer(Session& s, StartSession& session, const StartOptions& opts,
                               Settings& start, std::string& chosen,
                               const std::vector<std::string>& others, const std::string& text,
                               std::string& notes, int& code) {
  for (std::size_t next = 0;; ++next) {
    const int rc = viewerInit(s, start);
    if (rc == 0) break;
    if (next >= others.size() || others[next].size() > static_cast<std::size_t>(kStartupFileRoom)) {
      session.leaveScreen();
      if (!notes.empty()) writeErr(notes);
      return failureExit(session, rc, chosen, s.view.failureDetail);
    }
    std::string why = startFailureText(rc, chosen);
    why = why.substr(0, why.find('\n'));
    if (!s.view.failureDetail.empty()) why += " " + s.view.failureDetail;
    notes += "Skipped '" + strShowable(chosen) + "', which cannot be opened: " + why + "\n";
    chosen = others[next];
    strCopyMax(start.manStartupFile, chosen.c_str(), kStartupFileRoom);
  }
  session.setViewerStarted();
  viewerSetTopicText(s, opts.topicText.c_str());
  const bool textFirst = !text.empty() && !opts.install;
  viewerSetStartText(s, textFirst ? text.c_str() : nullptr);
  code = startTopicCode(s, opts, textFirst);
  histPush(s.features, s.heap, viewCmdLeave, 0, -1, 0, nullptr);
  histPush(s.features, s.heap, dbTopicHome, 0, -1, 0, nullptr);
  return std::nullopt;
}

// One run of the viewer from the start code, then the user's screen again.
int startRunViewer(Session& s, StartSession& session, int code, const std::string& chosen,
                   const std::string& notes) {
  mouInit(s.ui);
  mouShow(s.ui);
  s.view.failureDetail.clear();
  const int rc = viewerRun(s, code);
  session.leaveScreen();
  if (!notes.empty()) writeErr(notes);
  // The run may end in another database than the one it began with (one
  // chosen from the file list): the message names the one open at the end.
  const CurrentFile& current = s.features.current;
  const std::string failed =
      current.open && current.kind == fileKindDatabase ? std::string(current.path) : chosen;
  if (rc != 0) return failureExit(session, rc, failed, s.view.failureDetail);
  return startExitOk;
}

// Reads a foreground screen file (a pane capture with its colour escapes)
// at the terminal's size; false when it cannot be read.
bool readScreenFile(const std::string& name, int tty, ScreenImage& image) {
  constexpr std::size_t kMaxScreenFile = 4u << 20;
  const int h = dosOpen(name.c_str(), 0);
  if (h < 0) return false;
  std::string text;
  char buffer[16384];
  for (;;) {
    std::size_t got = 0;
    const int rc = dosRead(h, buffer, sizeof buffer, &got);
    if (rc != 0) break;
    text.append(buffer, got);
    if (text.size() > kMaxScreenFile) break;
  }
  dosClose(h);
  if (text.size() > kMaxScreenFile) return false;
  int rows = 0, cols = 0;
  termSize(tty, &rows, &cols);
  return pcParsePaneCapture(text, rows, cols, image);
}

// `--pop-up [--lookup [TEXT]] [--screen FILE] [--cursor ROW,COL] [--pending]
// [--line TEXT --point N]`. --line gives the command line a shell is editing
// and --point the cursor's character in it: the one row of the foreground
// screen.
int startPopUp(Session& s, const std::vector<std::string>& words) {
  ResPopUpArgs args;
  std::string screenFile;
  int cursorRow = -1, cursorCol = -1;
  std::optional<std::string> line;
  int point = 0;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    const bool hasNext = i + 1 < words.size();
    if (w == "--lookup") {
      args.request = 1;
      if (hasNext && words[i + 1].rfind("--", 0) != 0) args.lookupText = words[++i];
    } else if (w == "--screen" && hasNext) {
      screenFile = words[++i];
    } else if (w == "--cursor" && hasNext) {
      if (std::sscanf(words[++i].c_str(), "%d,%d", &cursorRow, &cursorCol) != 2 || cursorRow < 0 ||
          cursorCol < 0)
        return usageExit(s, startMsgInvalidOption);
    } else if (w == "--pending") {
      args.pending = true;
    } else if (w == "--line" && hasNext) {
      line = words[++i];
    } else if (w == "--point" && hasNext) {
      if (std::sscanf(words[++i].c_str(), "%d", &point) != 1 || point < 0)
        return usageExit(s, startMsgInvalidOption);
    } else {
      return usageExit(s, startMsgInvalidOption);
    }
  }
  if (line && screenFile.empty()) {
    int rows = 0, cols = 0;
    termSize(STDIN_FILENO, &rows, &cols);
    ScreenImage image;
    if (lookupLineImage(*line, point, rows > 0 ? std::min(rows, 255) : 25,
                        cols > 0 ? std::min(cols, 255) : 80, image))
      args.screen = std::move(image);
  }
  if (!screenFile.empty()) {
    ScreenImage image;
    if (!readScreenFile(screenFile, STDIN_FILENO, image)) {
      writeErr("The screen file '" + strShowable(screenFile) + "' cannot be read.\n");
      return startExitFail;
    }
    if (cursorRow >= 0) {
      image.cursorRow = std::min(cursorRow, image.rows - 1);
      image.cursorCol = std::min(cursorCol, image.cols - 1);
    }
    args.screen = std::move(image);
  }
  return resPopUpClient(args);
}

// /U: the resident copy asked to remove itself.
int startUninstall(Session& s, const StartOptions& opts, const std::string& why) {
  switch (resRemove()) {
    case 0:
      if (!opts.quiet) writeErr(resRemovedText(s.progName));
      return startExitOk;
    case 2:
      writeErr(resMsgChanged);
      return startExitOk;
    default:
      if (!why.empty()) writeErr(why + "\n");
      writeErr(resMsgNotResident);
      return startExitFail;
  }
}

// /I: unless quiet, the viewer once with its title page (an announcement
// shows for a moment and returns); then the screen given back and the
// resident copy split off.
int startInstall(Session& s, StartSession& session, const StartOptions& opts, Settings& start,
                 const std::string& notes, std::uint16_t maxNeed) {
  if (!opts.quiet) {
    s.view.installing = true;
    mouInit(s.ui);
    mouShow(s.ui);
    // The title page whatever topic text was given.
    (void)viewerRun(s, viewerTitlePage(s));
    s.view.installing = false;
  }
  session.leaveScreen();
  if (!notes.empty()) writeErr(notes);
  // The look-up sets of /L stay in force for every pop-up of the copy.
  s.view.delimitersGiven = opts.delimiters;
  s.view.delimLeft = opts.delimLeft;
  s.view.delimRight = opts.delimRight;
  ResInstallOptions ro;
  ro.swapKind = opts.swapKind;
  ro.popupKey = opts.popupKey;
  ro.lookupKey = opts.lookupKey;
  ro.popupName = opts.popupName;
  ro.lookupName = opts.lookupName;
  ro.quiet = opts.quiet;
  const int rc = resInstall(s, start, ro, maxNeed);
  if (rc == resInstallOtherCopy) {
    std::uint16_t popupKey = 0, lookupKey = 0;
    resFindCopy(&popupKey, &lookupKey);
    resBindHere();
    writeErr(resAlreadyText(s.progName, startKeyName(popupKey), startKeyName(lookupKey)));
    return startExitOk;
  }
  return rc == 0 ? startExitOk : startExitFail;
}

}  // namespace

std::string startProgName() {
  char prog[kDosPathMax];
  return startProgramName(progPath(prog, sizeof prog) ? prog : nullptr);
}

int startMain(const StartEnv& env) {
  const auto s = std::make_unique<Session>();
  return startMain(*s, env);
}

int startMain(Session& s, const StartEnv& given) {
  if (auto rc = startHotkeyCommand(given.words)) return *rc;
  StartSession session(s);
  s.progName = startProgName();
  // The clients of a resident copy.
  if (!given.words.empty() && given.words[0] == "--pop-up") return startPopUp(s, given.words);
  if (!given.words.empty() && given.words[0] == "--api")
    return resApiClient(std::vector<std::string>(given.words.begin() + 1, given.words.end()));
  // The library of every manual: --apropos WORD, --index.
  if (auto rc = startLibraryCommand(s, given.words)) return *rc;
  // Info manuals and man pages named on the command line become databases
  // in the cache, named in their place; both are laid out for the
  // terminal's width.
  StartEnv env = given;
  int termRows = 25, termCols = 80;
  if (env.terminal) termSize(STDOUT_FILENO, &termRows, &termCols);
  if (auto rc = startImportWords(s, env.words, startManWidth(termCols), startInfoWidth(termCols)))
    return *rc;

  Settings start;
  if (!startTakeMemory(s, session, start)) return failureExit(session, 4, "");
  int seenRows = 0, seenCols = 0;
  startNoteScreenSize(s, start, seenRows, seenCols);
  std::string notes;
  const std::string configured = startLoadConfiguration(s, start, notes);
  std::string initialName = configured;
  // A resident copy: found by its answer on the socket, before the options
  // are read (/I then ends the program at once).
  std::uint16_t copyPopupKey = 0, copyLookupKey = 0;
  std::string copyWhy;
  s.view.residentPresent = resFindCopy(&copyPopupKey, &copyLookupKey, &copyWhy);
  StartOptions opts;
  opts.copyPresent = s.view.residentPresent;
  if (auto rc = startReadCommandLine(s, env, start, opts, initialName)) return *rc;
  if (opts.install && s.view.residentPresent) {
    // The copy's keys in this terminal multiplexer too, where they may not
    // be bound yet.
    resBindHere();
    writeErr(resAlreadyText(s.progName, startKeyName(copyPopupKey), startKeyName(copyLookupKey)));
    return startExitOk;
  }
  if (opts.uninstall) return startUninstall(s, opts, copyWhy);
  // A plain name no found database knows as a topic: the Info manual, else
  // the man page, of that name (as info and man open one).
  if (!opts.topicText.empty() && !opts.haveManName && !opts.install && env.terminal) {
    const std::string word = startPlainWord(env.words);
    if (!word.empty() && !startTopicInFound(s, opts.topicText)) {
      std::optional<int> failed;
      if (const auto database = startOpenPlainName(s, word, startManWidth(termCols), &failed)) {
        opts.topicText.clear();
        opts.haveManName = true;
        opts.manName = *database;
        initialName = *database;
      } else if (failed) {
        return *failed;
      }
    }
  }
  if (auto rc = startTakeScreen(s, env, opts, session, start, seenRows, seenCols)) return *rc;
  std::string chosen, text;
  std::vector<std::string> others;
  std::uint16_t maxNeed = 0;
  if (auto rc = startChooseDatabase(s, session, opts, initialName, configured, start, chosen,
                                    others, text, maxNeed))
    return *rc;
  int code = 0;
  if (auto rc = startViewer(s, session, opts, start, chosen, others, text, notes, code)) return *rc;
  if (opts.install) return startInstall(s, session, opts, start, notes, maxNeed);
  return startRunViewer(s, session, code, chosen, notes);
}
