// The command table, built here in one place.
#include "viewer/loop/cmd_table.h"

#include <algorithm>

#include "viewer/loop/cmd.h"
#include "viewer/commands/copy.h"
#include "viewer/commands/menu_settings.h"
#include "viewer/commands/print.h"
#include "viewer/commands/reader.h"
#include "viewer/commands/search.h"
#include "viewer/pages/directory.h"
#include "viewer/pages/ownpages.h"
#include "viewer/loop/viewer.h"
#include "viewer/loop/viewstate.h"

namespace {

// The remaining negative codes (-1, -7 .. -15, -25) are topic codes: they
// reach the page loader through the topic map. Each entry is issued by a
// menu item, a key of a key set or a default button, or is marked as issued
// by the database only.
constexpr CmdEntry kCommands[] = {
    {viewCmdLeave, true, viewKindPlain, cmdLeave},
    // The box itself: it has no handler of its own.
    {viewCmdUnimplemented, true, viewKindPlain, nullptr, true},
    {viewCmdBack, false, viewKindPlain, cmdBack},
    {viewCmdBrowsePrev, true, viewKindWipeLeft, cmdBrowsePrev},
    {viewCmdBrowseNext, true, viewKindWipeRight, cmdBrowseNext},
    {viewCmdLinkTopic, true, viewKindPlain, cmdLinkTopic, true},
    {viewCmdFileList, true, viewKindPlain, cmdFileList},
    {viewCmdHistoryList, true, viewKindPlain, cmdHistoryList},
    {viewCmdPrint, true, viewKindPlain, printTopicCommand},
    {viewCmdFind, true, viewKindPlain, cmdFindText},
    {viewCmdLookupTopic, true, viewKindPlain, cmdTopicSearch},
    {viewCmdFindAgain, true, viewKindPlain, cmdFindAgain},
    {viewCmdAbout, true, viewKindPlain, cmdAbout},
    {viewCmdTextFile, true, viewKindPlain, cmdTextFile, true},
    {viewCmdTextAgain, true, viewKindPlain, cmdTextAgain, true},
    {viewCmdColors, true, viewKindPlain, cmdColors, true},
    {viewCmdPasteView, true, viewKindPlain, viewPasteCommand},
    {viewCmdPasteCopy, true, viewKindPlain, copyTextCommand},
    {viewCmdNodeNext, true, viewKindPlain, cmdNodeNext},
    {viewCmdNodePrev, true, viewKindPlain, cmdNodePrev},
    {viewCmdNodeUp, true, viewKindPlain, cmdNodeUp},
    {viewCmdBrowsePrevEnd, true, viewKindWipeLeft, cmdBrowsePrevEnd},
    {viewCmdIndexLookup, true, viewKindPlain, cmdIndexLookup},
    {viewCmdIndexNext, true, viewKindPlain, cmdIndexNext},
    {viewCmdMenuItem, true, viewKindPlain, cmdMenuItem},
    {viewCmdGoNode, true, viewKindPlain, cmdGoNode},
    // Issued by the file list's link, the (dir) references of manuals and d.
    {viewCmdDirectory, true, viewKindPlain, cmdDirectory},
};

}  // namespace

std::span<const CmdEntry> cmdTable() { return kCommands; }

const CmdEntry* cmdFind(int code) {
  const auto* it = std::find_if(std::begin(kCommands), std::end(kCommands),
                                [code](const CmdEntry& e) { return e.code == code; });
  return it == std::end(kCommands) ? nullptr : it;
}

bool cmdIsCommand(int code) { return cmdFind(code) != nullptr; }

bool cmdIsUnimplemented(int code) {
  const CmdEntry* entry = cmdFind(code);
  return entry != nullptr && entry->run == nullptr;
}
