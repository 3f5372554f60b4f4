// The command loop: commands are carried out, every other code becomes a
// page that is shown until the user's action on it gives the next code.
#include "kernel/db.h"
#include "kernel/kernel_default.h"
#include "text/str.h"
#include "ui/errbox.h"
#include "ui/vid.h"
#include "ui/win.h"
#include "viewer/cmd.h"
#include "viewer/layout.h"
#include "viewer/viewer.h"
#include "viewer/viewstate.h"

namespace {

// The result of a loop whose home page cannot be loaded either.
constexpr int kNoHomePage = 5;

// -16: the text of the link that had the cursor when the command was given
// becomes the topic text. Looking it up in the other databases is not
// available, so the box is shown; without a text there is nothing to do.
int linkTopicCommand() {
  ViewState& vs = viewState();
  char text[dbLinkTextRoom] = "";
  if (vs.newest.link < 0 || dbGetLinkText(kernelDefault(), vs.newest.link, text, sizeof text) != dbOk ||
      text[0] == '\0')
    return viewCmdBack;
  viewerSetTopicText(text);
  viewUnimplemented();
  return viewCmdBack;
}

}  // namespace

bool cmdIsCommand(int code) {
  switch (code) {
    case viewCmdLeave:
    case viewCmdUnimplemented:
    case viewCmdBack:
    case viewCmdBrowsePrev:
    case viewCmdBrowseNext:
      return true;
    default:
      return code <= viewCmdLinkTopic && code >= viewCmdPasteCopy && code != -25;
  }
}

bool cmdIsUnimplemented(int code) {
  // Every command from -16 on calls a feature this viewer does not have:
  // the file and history list pages, print, find, topic search, About,
  // text files, colours and the paste file. -3 is the box itself.
  return code == viewCmdUnimplemented ||
         (cmdIsCommand(code) && code <= viewCmdFileList);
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
    if (viewTakeResize() && viewWindowFits()) winDrawFrame();
    pageLayout();
    if (code == viewCmdLeave) return viewOk;
    if (code == viewCmdBack) {
      code = viewPop();
      vs.restore = true;
      continue;
    }
    if (code == viewCmdBrowseNext) {
      code = browseNext();
      continue;
    }
    if (code == viewCmdBrowsePrev) {
      code = browsePrev();
      continue;
    }
    if (code == viewCmdLinkTopic) {
      code = linkTopicCommand();
      continue;
    }
    if (cmdIsUnimplemented(code)) {
      // The command was issued with the place it came from pushed: going
      // back returns there.
      viewUnimplemented();
      code = viewCmdBack;
      continue;
    }
    if (cmdLoadCode(code) != dbOk) {
      sndErrorBeep();
      code = dbTopicHome;
      if (cmdLoadCode(code) != dbOk) return kNoHomePage;
    }
    code = showPage(code);
  }
}
