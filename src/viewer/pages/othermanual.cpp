// Opening the manual a reference leads into, or saying why it cannot be.
#include "viewer/pages/othermanual.h"

#include <cstring>
#include <vector>

#include "dos/dos.h"
#include "features/filelist.h"
#include "features/fileopen.h"
#include "features/manimport.h"
#include "kernel/db.h"
#include "platform/pc.h"
#include "text/str.h"
#include "ui/cmdcodes.h"
#include "ui/dlg.h"
#include "ui/vid.h"
#include "viewer/loop/cmd.h"
#include "viewer/loop/session.h"
#include "viewer/pages/genpage.h"
#include "viewer/window/pageview_viewer.h"

namespace {

// Follows a reference into another manual and ends either with that manual open at a page or with
// a page that says why not. viewOtherManual reads the reference from the current page's values and
// hands it to viewOpenManual, which can also be called directly with a manual and a node. There
// the name is resolved to an import job, the import runs unless its cached database is fresh, the
// database becomes the current file, and only then is the node looked up, since page numbers
// belong to the open database. Refusals and failures go through showWhy, whose answer becomes the
// next step.
constexpr std::size_t kValueRoom = 256;

std::string pageValue(Session& s, const char* key) {
  // Room for 255 characters and the NUL. A failed read gives an empty string, so callers cannot
  // tell a missing value from an empty one.
  char value[kValueRoom] = "";
  return dbGetPageValue(s.kernel, value, key, sizeof value) == dbOk ? std::string(value) : std::string();
}

// Folds ASCII letters only, by setting bit 0x20 ('T' 0x54 becomes 't' 0x74); bytes of accented
// letters stay as they are.
std::string folded(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  return text;
}

// The viewer's page saying why the reference is not followed: the lines of
// why, the reference, and a link back.
int showWhy(Session& s, int code, const char* title, const std::vector<std::string>& why) {
  // The new page takes the place of the current one, under the code the caller was showing. A line
  // of why wider than the panel is cut by genLine, so long texts have to come in pieces.
  GenPage g;
  if (genStart(s, g, 1, 0, 133 * (why.size() + 8)) != dbOk) {
    sndErrorBeep(s.ui);
    return viewCmdBack;
  }
  genLine(g, "", genLeft);
  for (const std::string& line : why) genLine(g, (" " + line).c_str(), genLeft);
  genLine(g, "", genLeft);
  genLine(g, "-", genLeft);
  genLink(g, "<< Go Back >>", genCentre, viewCmdBack);
  if (genFinish(s, g, code, title, true) != dbOk) {
    sndErrorBeep(s.ui);
    return viewCmdBack;
  }
  return showPage(s, code);
}

// The box that stands on the screen while the manual is imported.
struct ImportBox {
  Ui& ui;
  // Set only when the box really was put up, so that the destructor closes nothing else.
  bool open = false;
  ImportBox(Ui& u, const std::string& text) : ui(u) {
    const int width = static_cast<int>(text.size()) + 4;
    // The name 'bash' makes a text of 35 characters and a box of 39, which needs a screen of at
    // least 40 columns. On a narrower one the import runs without a box.
    open = width < vidCols(ui) && dlgStandard(ui, "", 4, width, dlgNoButton) == 1;
    if (!open) return;
    dlgLine(ui, text.c_str(), 2, dlgAlignCentre);
    // Flushed at once, because the import that follows runs without returning to a loop that would
    // draw.
    pcFlush(ui.pc);
  }
  ~ImportBox() {
    if (open) dlgClose(ui);
  }
  // A copy would close the same box a second time.
  ImportBox(const ImportBox&) = delete;
  ImportBox& operator=(const ImportBox&) = delete;
};

// Opens the database at path as the current file, listed in the file list
// (so that going back can open the manual the reference was followed from
// again, and this one from the history). False when it cannot be.
bool openDatabase(Session& s, const std::string& path) {
  std::uint16_t need = 0;
  char name[dbNameRoom] = "";
  if (dbProbe(path.c_str(), &need, name) != dbOk || need == 0) return false;
  FileList& fl = s.features.fileList;
  const int index = fileListAdd(fl, s.heap, name, path.c_str(), need, fileKindDatabase);
  // An entry of another file under the same title is not this one.
  if (index < 0 || std::strcmp(fileListPath(fl, index), path.c_str()) != 0) return false;
  // The entry is opened by its place in the list, which is why the database has to be added before
  // this call.
  return fileOpenEntry(viewPageView(s), s.features, s.kernel, s.config, s.heap, s.ui, index) == 0;
}

}  // namespace

// Returns the page whose title is node, or -1. An exact title wins wherever it stands; otherwise
// the first match without regard to case is taken. With "top" on page 3 and "Top" on page 9, "Top"
// gives 9 and "TOP" gives 3. The search loads page after page, so the current page is a different
// one afterwards.
int viewFindNodePage(Session& s, const std::string& node) {
  DbInfo info{};
  if (dbGetInfo(s.kernel, &info) != dbOk) return -1;
  const std::string want = folded(node);
  int caseless = -1;
  char other[kValueRoom];
  for (int p = 0; p < info.pageCount; ++p) {
    PageInfo pi{};
    if (dbLoadPage(s.kernel, p) != dbOk || dbGetPageInfo(s.kernel, &pi) != dbOk || pi.title == nullptr)
      continue;
    // A page with this value only refers to another manual; its title must not pass for a node of
    // this one.
    if (dbGetPageValue(s.kernel, other, "OtherManual", sizeof other) == dbOk) continue;
    if (node == pi.title) return p;
    if (caseless < 0 && want == folded(pi.title)) caseless = p;
  }
  return caseless;
}

// Both values are copied into strings before anything else happens, because showWhy and
// viewOpenManual replace the page they come from. A page that names no manual gives a default
// step, and a missing node means "Top".
OtherStep viewOtherManual(Session& s, int code, bool crossed) {
  const std::string manual = pageValue(s, "OtherManual");
  if (manual.empty()) return {};
  std::string node = pageValue(s, "OtherNode");
  if (node.empty()) node = "Top";
  if (crossed)
    return {OtherStep::shown,
            showWhy(s, code, "<< Reference Not Followed >>",
                    {"This page was reached by a reference from another manual,",
                     "and it leads on into the manual '" + strShowable(manual) + "'.",
                     "A reference that goes on from manual to manual is not",
                     "followed further: it could lead round in a loop."})};
  return viewOpenManual(s, code, manual, node);
}

OtherStep viewOpenManual(Session& s, int code, const std::string& manual, const std::string& node) {
  const std::string shown = strShowable(manual);
  // The directory of every manual is the viewer's own page.
  if (folded(manual) == "dir") return {OtherStep::shown, viewCmdDirectory};
  StartImportJob job;
  std::string error;
  // The job is made for the width of the present screen; its database path is used further down
  // for the freshness test, the import and the opening.
  switch (manualInfoJob(manual, startInfoWidth(vidCols(s.ui)), &job, &error)) {
    case manualOk:
      break;
    case manualBadName:
      return {OtherStep::shown,
              showWhy(s, code, "<< Reference Not Followed >>",
                      {"This reference names the manual", "  " + shown,
                       "which is not the name of a manual: only a manual of the",
                       "Info directories is opened, never another file."})};
    case manualNotInstalled: {
      const std::string package = manualDebianPackage(manual);
      return {OtherStep::shown,
              showWhy(s, code, "<< Manual Not Installed >>",
                      {"This leads to the node", "  " + strShowable(node),
                       "of the Info manual '" + shown + "',",
                       "which is not installed on this machine.", "",
                       package.empty() ? "To read it, install the manual '" + shown + "'."
                                       : "On Debian it comes with the package " + package + "."})};
    }
    case manualFailed:
      return {OtherStep::shown, showWhy(s, code, "<< Manual Not Opened >>",
                                        {"The Info manual '" + shown + "' cannot be opened:",
                                         strShowable(error)})};
  }
  if (!startCacheFresh(job)) {
    const ImportBox box(s.ui, "Importing the Info manual '" + shown + "'...");
    if (!manualImport(job, &error))
      return {OtherStep::shown, showWhy(s, code, "<< Manual Not Opened >>",
                                        {"The Info manual '" + shown + "' cannot be imported:",
                                         strShowable(error)})};
  }
  if (!openDatabase(s, job.database))
    return {OtherStep::shown,
            showWhy(s, code, "<< Manual Not Opened >>",
                    {"The Info manual '" + shown + "' was imported, but its", "database cannot be opened."})};
  // A node that is not found still opens the manual: at its home topic, or at page 0 when none is
  // mapped.
  int page = viewFindNodePage(s, node);
  if (page < 0 && dbMapTopic(s.kernel, dbTopicHome, &page) != dbOk) page = 0;
  // With opened, next is a page of the newly opened database; the steps marked shown carry a code
  // from a page or a command instead.
  return {OtherStep::opened, page};
}
