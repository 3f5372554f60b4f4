// Command pages: a page whose flag byte has bit 0x10 is never shown; the
// commands it names run one after another through the command processor,
// and the viewer goes back to the page the user came from.
//
// The commands are the page's values "_rA", "_rB", ... in letter order up to
// the first letter missing (at most 131 characters each); the first
// character of each says how the rest runs (N normal, Q quiet, C clear the
// screen first, P pause after, A at a screen row given by two hexadecimal
// digits); any other record is passed over.
//
// The command processor is COMSPEC when it is set, else /bin/sh, started
// with "-c" and the command text. While the commands run the terminal is
// handed back (main screen, line input, cursor shown, no mouse reports);
// afterwards it is taken back and the viewer drawn again.
//
// A database can come from anywhere: unless manRunCommands says "always", a
// dialog lists the commands and the database's file name first, and only
// Enter or its OK button runs them, and only when every command could be
// shown whole; with "never" they never run.
#pragma once

#include <string>
#include <vector>

struct Session;

// What one record stands for: the command texts in the order they run and,
// for an A record, the screen row the cursor is put on first (-1 none).
struct RunRecord {
  std::vector<std::string> commands;
  int row = -1;
};

// The texts the system's own additions become on this system.
inline constexpr char runClearCommand[] = "clear";
inline constexpr char runPauseCommand[] = "printf 'Press Enter to continue...'; read line";
inline constexpr char runQuietTail[] = " >/dev/null";

// Reads one record; false for a record that runs nothing (an unknown first
// character, an A record without its two hexadecimal digits).
bool runParseRecord(const char* value, RunRecord& out);

// The records of the current page, in letter order up to the first missing
// letter (a value too long to read counts as missing).
std::vector<RunRecord> runPageRecords(Session& s);

// Opens and draws the dialog that asks before the records run: the
// database's file name and every command as the command processor will get
// it (an A record's row in front), each whole, a long one wrapped over
// further rows. When they need more rows than the screen has, the dialog
// shows those that fit and how many more, and says they do not run; whole
// (when given) tells which. 1, or 0 when it could not be opened.
int runDialogOpen(Session& s, const std::vector<RunRecord>& records, bool* whole = nullptr);

// The code for commands that did not run: the database's page for it, else
// a beep and the home page (the command loop passes over command pages on
// the way, viewer/cmd.h).
inline constexpr int runNotRun = -14;

// Runs the current page's commands: -4 when all ran (or there were none),
// -14 when the page is not a command page, a resident copy exists or this
// one is popped up (s.view.residentPresent), the user or manRunCommands
// refused them, or a command could not be started; -2 when the user left
// the viewer from the dialog (F10, as from a page).
int runPageCommands(Session& s);

// Runs one command text through the command processor: 0, or the DOS error
// of starting it. The command's own exit code is not looked at.
int runCommand(Session& s, const char* text);

// The command processor's path: COMSPEC (at most 127 characters) when set
// and not empty, else /bin/sh.
std::string runCommandProcessor();
