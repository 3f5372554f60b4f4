// The command loop: commands are carried out, every other code becomes a
// page that is shown until the user's action on it gives the next code.
#include <optional>
#include <string>

#include "kernel/db.h"
#include "text/str.h"
#include "ui/errbox.h"
#include "ui/vid.h"
#include "viewer/loop/cmd.h"
#include "viewer/loop/cmd_table.h"
#include "viewer/window/layout.h"
#include "viewer/window/pageview_viewer.h"
#include "viewer/commands/search.h"
#include "viewer/loop/session.h"
#include "viewer/pages/keyhelp.h"
#include "viewer/window/pagewin.h"
#include "viewer/loop/viewer.h"
#include "viewer/loop/viewstate.h"

namespace {

// The result of a loop whose home page cannot be loaded either.
constexpr int kNoHomePage = 5;

// A command of the table: its handler, or the box for a command without
// one.
std::optional<int> runCommand(Session& s, const CmdEntry& cmd) {
  if (cmd.run) return cmd.run(s);
  // The command was issued with the place it came from pushed: going back
  // returns there.
  viewUnimplemented(s);
  return viewCmdBack;
}

}  // namespace

std::optional<int> cmdLeave(Session& /*s*/) { return std::nullopt; }

std::optional<int> cmdBack(Session& s) {
  const int code = viewPop(s);
  s.view.restore = true;
  return code;
}

std::optional<int> cmdBrowsePrev(Session& s) { return browsePrev(s); }

std::optional<int> cmdBrowseNext(Session& s) { return browseNext(s); }

// -16: the text of the link that had the cursor when the command was given
// becomes the topic text and is looked up in the other databases; without a
// text there is nothing to do.
std::optional<int> cmdLinkTopic(Session& s) {
  char text[dbLinkTextRoom] = "";
  if (s.view.newest.link < 0 || dbGetLinkText(s.kernel, s.view.newest.link, text, sizeof text) != dbOk ||
      text[0] == '\0')
    return viewCmdBack;
  viewerSetTopicText(s, text);
  return topicLookupOthers(s, s.view.topicText, false);
}

int cmdLoadCode(Session& s, int code) {
  int page = code;
  dbMapTopic(s.kernel, code, &page);
  return dbLoadPage(s.kernel, page);
}

int cmdLoop(Session& s, int code) {
  for (;;) {
    // A resize that came while a box or a pop-up page was open: the window
    // follows the screen before anything is drawn in it again.
    if (viewTakeResize(s) && viewWindowFits(s)) winDrawFrame(s, viewPageView(s));
    pageLayout(s);
    if (const CmdEntry* cmd = cmdFind(code)) {
      const std::optional<int> next = runCommand(s, *cmd);
      if (!next) return viewOk;
      code = *next;
      continue;
    }
    if (code == dbTopicHelp && keyHelpWanted(s)) {
      // No help page of the database's own: the keys it reads with.
      code = keyHelpPage(s);
      continue;
    }
    if (cmdLoadCode(s, code) != dbOk) {
      sndErrorBeep(s.ui);
      code = dbTopicHome;
      if (const int rc = cmdLoadCode(s, code); rc != dbOk) {
        s.view.failureDetail = std::string("Its contents page cannot be loaded. ") + dbReasonText(rc);
        return kNoHomePage;
      }
    }
    code = showPage(s, code);
  }
}
