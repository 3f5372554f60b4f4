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
#include "viewer/commands/run_cmds.h"
#include "viewer/commands/search.h"
#include "viewer/loop/session.h"
#include "viewer/pages/keyhelp.h"
#include "viewer/window/pagewin.h"
#include "viewer/loop/viewer.h"
#include "viewer/loop/viewstate.h"
#include "viewer/pages/othermanual.h"
#include "viewer/pages/viewerhelp.h"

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

// True when the loaded page is a command page (its commands run instead of
// showing it).
bool commandPageLoaded(Session& s) {
  PageInfo info{};
  return dbGetPageInfo(s.kernel, &info) == dbOk && (info.flags & dbPageCommand) != 0;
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
  // After a command page whose commands did not run (-14), until a page is
  // shown: a command page reached counts as a page that cannot be loaded,
  // so that a page of -14 or a home page that runs commands too is not
  // asked about again and again.
  bool refused = false;
  // The home page was such a page as well: the loop goes back along the
  // history, past command pages, to the page the user came from (out of
  // the viewer when the start is reached).
  bool goingBack = false;
  // The page to show was reached by a step into another manual: a page
  // there that leads into a manual again is not followed (a loop).
  bool crossed = false;
  for (;;) {
    // A resize that came while a box or a pop-up page was open: the window
    // follows the screen before anything is drawn in it again.
    if (viewTakeResize(s) && viewWindowFits(s)) winDrawFrame(s, viewPageView(s));
    pageLayout(s);
    if (const CmdEntry* cmd = cmdFind(code)) {
      // Any command but going back shows something of its own: the user
      // acts again.
      if (code != viewCmdBack) refused = goingBack = false;
      const std::optional<int> next = runCommand(s, *cmd);
      if (!next) return viewOk;
      code = *next;
      continue;
    }
    // A manual without help of its own shows the viewer's (whose help page
    // names the reader keys too); a native one that asks for reader keys
    // and has no help shows a page of those keys.
    if (const std::optional<int> help = viewHelpElsewhere(s, code)) {
      code = *help;
    } else if (code == dbTopicHelp && keyHelpWanted(s)) {
      code = keyHelpPage(s);
      continue;
    }
    const bool loaded = cmdLoadCode(s, code) == dbOk;
    if (loaded && goingBack && refused && commandPageLoaded(s)) {
      code = viewCmdBack;
      continue;
    }
    goingBack = false;
    if (!loaded || (refused && commandPageLoaded(s))) {
      sndErrorBeep(s.ui);
      code = dbTopicHome;
      if (const int rc = cmdLoadCode(s, code); rc != dbOk) {
        s.view.failureDetail = std::string("Its contents page cannot be loaded. ") + dbReasonText(rc);
        return kNoHomePage;
      }
      if (refused && commandPageLoaded(s)) {
        goingBack = true;
        code = viewCmdBack;
        continue;
      }
    }
    if (const OtherStep other = viewOtherManual(s, code, crossed); other.kind != OtherStep::none) {
      crossed = other.kind == OtherStep::opened;
      code = other.next;
      continue;
    }
    crossed = false;
    const bool commandPage = commandPageLoaded(s);
    code = showPage(s, code);
    refused = commandPage && code == runNotRun;
  }
}
