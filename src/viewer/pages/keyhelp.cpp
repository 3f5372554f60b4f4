// The keys page of the reader key sets.
#include "viewer/pages/keyhelp.h"

#include <span>

#include "kernel/db.h"
#include "ui/cmdcodes.h"
#include "ui/vid.h"
#include "viewer/loop/cmd.h"
#include "viewer/loop/keymap.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewer.h"
#include "viewer/pages/genpage.h"

namespace {

// A line of the page: the key (or keys) and what it does; an empty key
// and text: an empty line.
struct KeyLine {
  const char* keys;
  const char* what;
};

constexpr KeyLine kInfoLines[] = {
    {"n  p  u", "the next, previous and up node"},
    {"]  [", "the next and previous node in reading order"},
    {"t", "the top node"},
    {"l", "back to the node read before"},
    {"d", "the directory of every manual"},
    {"Space  Backspace", "a page on and back, on into the next node"},
    {"b  e", "the beginning and the end of the node"},
    {"Tab  Enter", "the next link, follow it"},
    {"m", "a menu item by its name (Tab completes)"},
    {"g", "a node by its name (Tab completes)"},
    {"i  ,", "an index entry, and the next one"},
    {"s  /  }", "search the text, search again"},
    {"q  Ctrl+C", "leave"},
    {"Ctrl+Z", "stop (fg goes on)"},
    {"", ""},
    {"F2  F3  F9", "the top node, the index, the list of manuals"},
};

constexpr KeyLine kManLines[] = {
    {"Space  f  Ctrl+F", "a page on"},
    {"b  Ctrl+B", "a page back"},
    {"j  Enter  k", "a line on, a line back"},
    {"g  G", "the top and the end"},
    {"/  n", "search the text, search again"},
    {"Tab  Esc", "the next link, back"},
    {"q  Ctrl+C", "leave"},
    {"Ctrl+Z", "stop (fg goes on)"},
    {"", ""},
    {"F2  F3  F9", "the first page, the index, the list of manuals"},
};

// The column where the descriptions start, counting the indent of two. The longest keys, "Space
// Backspace", end at 18; keys of more than 18 characters would be cut by the resize in
// keyHelpPage.
constexpr int kKeyColumn = 20;

}  // namespace

// The key set is tested first, so the page set is turned down without asking the database. The
// page number is not used: what counts is whether dbMapTopic finds one.
bool keyHelpWanted(Session& s) {
  if (keymapForConfig(s.config.strings.keys) == KeySet::page) return false;
  int page = 0;
  return dbMapTopic(s.kernel, dbTopicHelp, &page) != dbOk;
}

int keyHelpPage(Session& s) {
  // Every set other than info gets the man page keys. The page set is ruled out in keyHelpWanted,
  // not here.
  const bool info = keymapForConfig(s.config.strings.keys) == KeySet::info;
  // The tables differ in length and so in type; turning both into spans gives the choice one type.
  const std::span<const KeyLine> lines = info ? std::span<const KeyLine>(kInfoLines) : std::span<const KeyLine>(kManLines);
  GenPage g;
  // One link for the way back and no highlights. The 16 lines of the Info table reserve 133 * 24 =
  // 3192 bytes, which the pool may outgrow.
  if (genStart(s, g, 1, 0, 133 * (lines.size() + 8)) != dbOk) return viewCmdBack;
  genLine(g, info ? "The keys of an Info reader" : "The keys of a man page reader", genCentre);
  genLine(g, "-", genLeft);
  for (const KeyLine& l : lines) {
    std::string text = std::string("  ") + l.keys;
    // The empty pair is not padded: it stays two spaces, which genLine draws as a blank line.
    if (l.what[0]) text.resize(kKeyColumn, ' ');
    text += l.what;
    genLine(g, text.c_str(), genLeft);
  }
  genLine(g, "-", genLeft);
  genLink(g, "<< Go Back >>", genCentre, viewCmdBack);
  // The page is built and shown under the same code, that of the help topic.
  if (genFinish(s, g, dbTopicHelp, "<< Keys >>", true) != dbOk) {
    sndErrorBeep(s.ui);
    return viewCmdBack;
  }
  return showPage(s, dbTopicHelp);
}
