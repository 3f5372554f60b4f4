// The resident copy as the rest of the program sees it: installing it (/I),
// removing it (/U), popping it up on a terminal (--pop-up), driving it from
// scripts (--api), and the two seams the key bindings plug into.
//
// A resident copy is a background process of this program, detached from
// any terminal, listening on a Unix-domain socket in the user's private
// directory (res_dir.h). Everything that talks to it goes through that
// socket (res_proto.h); it serves only peers of its own user.
//
// Seam 1, the pop-up client. A key binding (a terminal multiplexer's key,
// a shell's line-editor key) runs
//     tambo --pop-up [--lookup [TEXT]] [--screen FILE] [--cursor ROW,COL] [--pending]
//                    [--line TEXT --point N]
// on the terminal the viewer is to appear on, or calls resPopUpClient with
// the same record. --lookup asks for request code 1 (look up the word at the
// foreground cursor) and gives the word when the caller has taken it
// already; --screen gives the foreground screen as a pane capture with its
// colour escapes (`capture-pane -p -e`), read at the terminal's size, with
// the cursor from --cursor; --line and --point give the command line a
// shell is editing and the cursor's character in it, the one row of the
// foreground screen (resident/shellinit.h); --pending takes the request
// that an --api call queued instead of a request of its own. Without --screen, a client inside
// a terminal multiplexer pane sends the pane's capture.
//
// Seam 2, the key bindings (res_hooks.h): resBindKeys runs in the resident
// copy once it listens, at /I; resUnbindKeys at /U, and says whether what
// was bound is still ours (false: the copy answers "Memory allocation has
// changed." and keeps working). Inside tmux the keys are bound in its root
// key table and run `tambo --tmux-key` (resident/tmuxkeys.h); a shell binds
// them itself (`tambo --shell-init`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/screenimage.h"

struct Session;
struct Settings;

// What a pop-up client asks for.
struct ResPopUpArgs {
  int request = 0;                  // 0 pop up, 1 look up at the cursor
  std::string lookupText;           // request 1: the word, when taken already
  std::optional<ScreenImage> screen;  // the foreground screen
  bool pending = false;             // take the queued --api request instead
  int ttyFd = -1;                   // the terminal; -1: standard input, else /dev/tty
};

// Runs a pop-up on the client's terminal through the resident copy and
// waits until the viewer is closed. The exit code: 0 when the viewer ran and
// ended well, 1 otherwise (a line on standard error says why).
int resPopUpClient(const ResPopUpArgs& args);

// `tambo --api FUNCTION [ARGUMENTS]`: the function's result printed in
// hexadecimal on standard output as four digits ("00FF"). Functions: 0 or
// "check"; 1 or "lookup" TEXT; 2 or "topic" CODE; 3 or "open" FILE
// [TEXT|CODE]; 4 or "cursor"; 5 or "popup"; 6 or "result". Anything else
// answers 00F0. A queued request (1 to 5) is shown on this command's own
// terminal, and the command returns when the viewer closes, unless
// resShowElsewhere takes it (over the caller's pane, or nowhere when no
// client shows that pane: the request then lapses). A request while the
// viewer is up in the caller's terminal session answers 00F1. Exit code 0
// when the copy answered, 1 when there is none.
int resApiClient(const std::vector<std::string>& args);

// Whether a resident copy answers; its hot keys when it does. *why (when
// given) says what is wrong with the private directory when that is why
// none was found.
bool resFindCopy(uint16_t* popupKey, uint16_t* lookupKey, std::string* why = nullptr);

// Inside a terminal multiplexer: asks the resident copy to bind its hot
// keys in this server too, where they are not bound yet (a copy installed
// outside it or in another server). True when they are bound here (or this
// runs in no multiplexer); false with a line on standard error saying that
// they are not bound here.
bool resBindHere();

// /U: 0 removed (its socket is gone when this returns), 1 no resident copy,
// 2 it cannot be removed.
int resRemove(std::string* why = nullptr);

// The install path after the optional first run of the viewer: the viewer
// closed and its state as installation leaves it (history -2 and -8), the
// process split in two, the resident copy serving in the background. The
// installing process writes the report (unless quiet) and returns the exit
// code (0 installed, 1 "Unable to install."), or resInstallOtherCopy when a
// copy installed from elsewhere meanwhile answers on the socket (nothing is
// written then: the caller says "already installed"); the resident copy
// never returns from here.
struct ResInstallOptions {
  int swapKind = 0;  // 0, 'D', 'E' or 'X'
  uint16_t popupKey = 0;
  uint16_t lookupKey = 0;
  std::string popupName;   // the keys' display names
  std::string lookupName;
  bool quiet = false;      // no report
};
inline constexpr int resInstallOtherCopy = 2;
int resInstall(Session& s, Settings& start, const ResInstallOptions& opts, std::uint16_t maxNeed);
