// The command loop: commands are carried out, every other code becomes a
// page that is shown until the user's action on it gives the next code.
#include <optional>

#include "kernel/db.h"
#include "kernel/kernel_default.h"
#include "text/str.h"
#include "ui/errbox.h"
#include "ui/ui_default.h"
#include "ui/vid.h"
#include "viewer/cmd.h"
#include "viewer/cmd_table.h"
#include "viewer/layout.h"
#include "viewer/pageview_viewer.h"
#include "viewer/pagewin.h"
#include "viewer/viewer.h"
#include "viewer/viewstate.h"

namespace {

// The result of a loop whose home page cannot be loaded either.
constexpr int kNoHomePage = 5;

// A command of the table: its handler, or the box for a command without
// one.
std::optional<int> runCommand(const CmdEntry& cmd, ViewState& vs) {
  if (cmd.run) return cmd.run(vs);
  // The command was issued with the place it came from pushed: going back
  // returns there.
  viewUnimplemented();
  return viewCmdBack;
}

}  // namespace

std::optional<int> cmdLeave(ViewState& /*vs*/) { return std::nullopt; }

std::optional<int> cmdBack(ViewState& vs) {
  const int code = viewPop();
  vs.restore = true;
  return code;
}

std::optional<int> cmdBrowsePrev(ViewState& /*vs*/) { return browsePrev(); }

std::optional<int> cmdBrowseNext(ViewState& /*vs*/) { return browseNext(); }

// -16: the text of the link that had the cursor when the command was given
// becomes the topic text. Looking it up in the other databases is not
// available, so the box is shown; without a text there is nothing to do.
std::optional<int> cmdLinkTopic(ViewState& vs) {
  char text[dbLinkTextRoom] = "";
  if (vs.newest.link < 0 || dbGetLinkText(kernelDefault(), vs.newest.link, text, sizeof text) != dbOk ||
      text[0] == '\0')
    return viewCmdBack;
  viewerSetTopicText(text);
  viewUnimplemented();
  return viewCmdBack;
}

int cmdLoadCode(int code) {
  int page = code;
  dbMapTopic(kernelDefault(), code, &page);
  return dbLoadPage(kernelDefault(), page);
}

int cmdLoop(int code) {
  ViewState& vs = viewState();
  for (;;) {
    // A resize that came while a box or a pop-up page was open: the window
    // follows the screen before anything is drawn in it again.
    if (viewTakeResize() && viewWindowFits()) winDrawFrame(viewPageView());
    pageLayout();
    if (const CmdEntry* cmd = cmdFind(code)) {
      const std::optional<int> next = runCommand(*cmd, vs);
      if (!next) return viewOk;
      code = *next;
      continue;
    }
    if (cmdLoadCode(code) != dbOk) {
      sndErrorBeep(uiDefault());
      code = dbTopicHome;
      if (cmdLoadCode(code) != dbOk) return kNoHomePage;
    }
    code = showPage(code);
  }
}
