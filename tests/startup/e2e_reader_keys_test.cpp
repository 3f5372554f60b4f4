// The reader keys in a real terminal: an imported Info manual answers an
// Info reader's keys, an imported man page a pager's; a native database
// keeps the viewer's own keys unless it or the user asks for a reader set;
// Ctrl+Z stops the program and fg brings it back drawn again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/dbwrite.h"
#include "support/program_pane.h"
#include "support/tmux_session.h"

namespace {

using namespace std::chrono_literals;
using tsupport::shellQuote;
using tsupport::TmuxSession;

constexpr auto kImport = std::chrono::milliseconds(20000);
const std::string kGrep = "/usr/share/info/grep.info.gz";

class ReaderKeys : public tsupport::ProgramPaneTest {
 protected:
  ReaderKeys() : ProgramPaneTest("te2erk") {}

  std::string command(const std::string& args) const {
    return paneCommand("", "XDG_CACHE_HOME=" + shellQuote(dir_ + "cache") + " ", args);
  }

  // The frame's title of the page shown ("" when none).
  static std::string title(const TmuxSession& t) {
    const std::string top = t.row(1);
    const auto a = top.find("┤");
    const auto b = top.find("├", a == std::string::npos ? 0 : a);
    if (a == std::string::npos || b == std::string::npos) return "";
    return top.substr(a + std::string("┤").size(), b - a - std::string("┤").size());
  }

  // docs/n.tmb: three pages whose values name each other as an Info node's
  // pointers do; settings as given.
  void writeNative(const std::vector<DbwKeyValue>& settings) const {
    DbwDatabase db;
    db.name = "Native";
    db.settings = settings;
    const char* names[] = {"First", "Second", "Third"};
    for (int i = 0; i < 3; ++i) {
      DbwPage p;
      p.title = names[i];
      p.lines = {std::string("The page called ") + names[i] + ".", "", "Nothing but a link: Next one"};
      p.links = {DbwLink{2, 20, 8, (i + 1) % 3, 0}};
      if (i < 2) p.values.push_back({"Next", std::to_string(i + 1)});
      if (i > 0) p.values.push_back({"Prev", std::to_string(i - 1)});
      p.values.push_back({"Up", "0"});
      db.pages.push_back(p);
    }
    db.topics = {{-8, 0}};
    DbwError err;
    ASSERT_EQ(dbwWriteFile(db, (dir_ + "docs/n.tmb").c_str(), err), dbwOk) << err.message;
  }
};

// docs/ix.tmb: a home page, an index page of five entries and a page for
// each entry, titled after it.
void writeIndexed(const std::string& path) {
  DbwDatabase db;
  db.name = "Indexed";
  const char* entries[] = {"apple", "date", "delta", "echo", "eel"};
  DbwPage home;
  home.title = "Home";
  home.lines = {"The home page."};
  db.pages.push_back(home);
  DbwPage index;
  index.title = "Index";
  for (int i = 0; i < 5; ++i) {
    index.lines.push_back(entries[i]);
    index.links.push_back(DbwLink{i, 0, static_cast<int>(std::string(entries[i]).size()), 2 + i, 0});
  }
  db.pages.push_back(index);
  for (const char* e : entries) {
    DbwPage p;
    p.title = std::string("About ") + e;
    p.lines = {std::string("The page about ") + e + "."};
    db.pages.push_back(p);
  }
  db.topics = {{-8, 0}, {-7, 1}};
  DbwError err;
  ASSERT_EQ(dbwWriteFile(db, path.c_str(), err), dbwOk) << err.message;
}

// Each step: keys typed on the page reached by the steps before, and the
// frame title and a text that must then be on the screen.
struct Step {
  const char* keys;
  const char* title;
  const char* text;
};

TEST_F(ReaderKeys, TheInfoKeysWalkTheGrepManual) {
  if (!std::filesystem::exists(kGrep)) GTEST_SKIP() << kGrep << " is not installed";
  TmuxSession t(80, 25, command(shellQuote(kGrep)));
  ASSERT_TRUE(t.waitFor("┤Top├", kImport)) << t.screen();
  const Step steps[] = {
      {"n", "Introduction", "Next: Invoking"},
      {"n", "Invoking", "Prev: Introduction"},
      {"p", "Introduction", "Up: Top"},
      {"u", "Top", "Next: Introduction"},
      {"]", "Introduction", "Next: Invoking"},
      {"[", "Top", "Next: Introduction"},
      {"n n t", "Top", "Next: Introduction"},
      {"l", "Invoking", "Prev: Introduction"},
      {"l", "Introduction", "Next: Invoking"},
      // A menu item by its name, completed with Tab.
      {"u m I n v Tab Enter", "Invoking", "Prev: Introduction"},
      // A node by its name, completed with Tab.
      {"g R e g Tab Enter", "Regular Expressions", "Up: Top"},
      {"g Enter", "Regular Expressions", "Up: Top"},
      // End and beginning of the node.
      {"e", "Regular Expressions", "* Menu:"},
      {"b", "Regular Expressions", "Next: Usage"},
      // Space at the node's end runs on into the next node; Backspace at
      // a node's top goes back onto the end of the one before.
      {"e Space", "Fundamental Structure", "Up: Regular Expressions"},
      {"BSpace", "Regular Expressions", "* Menu:"},
      // An index entry, and the next one for the same text.
      {"i c o n t e x t Enter", "General Output Control", "Next: Output Line Prefix Control"},
      {",", "Context Line Control", "Next: File and Directory Selection"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.keys);
    t.keys(s.keys);
    EXPECT_TRUE(t.waitUntil([&] { return title(t) == s.title; })) << t.screen();
    EXPECT_TRUE(t.waitFor(s.text)) << t.screen();
  }
  // Tab completes an index entry (--after-context is the one beginning
  // with --af) and a node name.
  const struct {
    const char* keys;
    const char* field;
  } completions[] = {
      {"i - - a f Tab", "Index entry: --after-context"},
      {"g U s a Tab", "Node: Usage"},
  };
  for (const auto& c : completions) {
    SCOPED_TRACE(c.keys);
    t.keys(c.keys);
    EXPECT_TRUE(t.waitFor(c.field)) << t.screen();
    t.keys("Escape");
    EXPECT_TRUE(t.waitGone(c.field)) << t.screen();
  }
  EXPECT_TRUE(t.waitUntil([&] { return title(t) == "Context Line Control"; })) << t.screen();
  // d: the directory of every manual; Esc comes back.
  t.keys("d");
  EXPECT_TRUE(t.waitFor("Directory of Manuals")) << t.screen();
  t.keys("Escape");
  EXPECT_TRUE(t.waitUntil([&] { return title(t) == "Context Line Control"; })) << t.screen();
  // A letter the set does not bind does not jump to a link beginning with
  // it: the page stays.
  t.keys("h");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(title(t), "Context Line Control") << t.screen();
  t.keys("q");
  EXPECT_TRUE(t.waitUntil([&] { return exitCode() == 0; })) << t.screen();
}

TEST_F(ReaderKeys, AnIndexMissIsSaid) {
  if (!std::filesystem::exists(kGrep)) GTEST_SKIP() << kGrep << " is not installed";
  TmuxSession t(80, 25, command(shellQuote(kGrep)));
  ASSERT_TRUE(t.waitFor("┤Top├", kImport)) << t.screen();
  t.keys("i z q x w Enter");
  ASSERT_TRUE(t.waitFor("'zqxw' is not in the index of grep.")) << t.screen();
  t.keys("Enter");
  ASSERT_TRUE(t.waitGone("is not in the index")) << t.screen();
  EXPECT_EQ(title(t), "Top");
  t.keys("C-c");
  EXPECT_TRUE(t.waitUntil([&] { return exitCode() == 0; })) << t.screen();
}

// On the index page typed letters narrow the entries by prefix; a letter no
// entry goes on with starts again from it.
TEST_F(ReaderKeys, TypedLettersOnTheIndexPageNarrowByPrefix) {
  writeIndexed(dir_ + "docs/ix.tmb");
  const struct {
    const char* keys;
    const char* page;  // the entry Enter follows
  } cases[] = {
      {"d a t e", "About date"}, {"d e", "About delta"}, {"e e", "About eel"},
      {"d a x", "About date"},   {"e c h o", "About echo"},  {"d a e", "About echo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    std::filesystem::remove(dir_ + "exit-code");
    TmuxSession t(80, 25, command("/Q docs/ix.tmb"));
    ASSERT_TRUE(t.waitFor("The home page.")) << t.screen();
    t.keys("F3");
    ASSERT_TRUE(t.waitUntil([&] { return title(t) == "Index"; })) << t.screen();
    t.keys(c.keys);
    std::this_thread::sleep_for(200ms);
    t.keys("Enter");
    EXPECT_TRUE(t.waitUntil([&] { return title(t) == c.page; })) << t.screen();
    t.keys("F10");
    EXPECT_TRUE(t.waitUntil([&] { return exitCode() == 0; })) << t.screen();
  }
}

// A topic that no database's index has is said so.
TEST_F(ReaderKeys, ATopicSearchMissIsSaid) {
  writeIndexed(dir_ + "docs/ix.tmb");
  TmuxSession t(80, 25, command("/Q docs/ix.tmb"));
  ASSERT_TRUE(t.waitFor("The home page.")) << t.screen();
  t.keys("M-g");
  ASSERT_TRUE(t.waitFor("Topic Search")) << t.screen();
  t.keys("s");
  ASSERT_TRUE(t.waitFor("Indexed Topic:")) << t.screen();
  t.raw("zebra");
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("'zebra' is not in the index of Indexed.")) << t.screen();
  t.keys("Enter");
  ASSERT_TRUE(t.waitGone("is not in the index")) << t.screen();
  EXPECT_EQ(title(t), "Home");
  // A topic it has is shown as before.
  t.keys("M-g");
  ASSERT_TRUE(t.waitFor("Topic Search")) << t.screen();
  t.keys("s");
  ASSERT_TRUE(t.waitFor("Indexed Topic:")) << t.screen();
  t.raw("ech");
  t.keys("Enter");
  EXPECT_TRUE(t.waitUntil([&] { return title(t) == "About echo"; })) << t.screen();
  t.keys("F10");
  EXPECT_TRUE(t.waitUntil([&] { return exitCode() == 0; })) << t.screen();
}

// An index entry that names a line lands there: bash's printf is line 436
// of "Bash Builtins", readarray in the node's second part.
TEST_F(ReaderKeys, ALookUpLandsOnTheIndexEntrysLine) {
  const std::string bash = "/usr/share/info/bash.info.gz";
  if (!std::filesystem::exists(bash)) GTEST_SKIP() << bash << " is not installed";
  TmuxSession t(80, 25, command(shellQuote(bash)));
  ASSERT_TRUE(t.waitFor("┤Top├", kImport)) << t.screen();
  const struct {
    const char* keys;  // the look-up asked, then its text
    const char* text;
    const char* title;
    const char* second;  // the window's second text line
  } cases[] = {
      {"i", "printf", "Bash Builtins", "printf [-v VAR] FORMAT [ARGUMENTS]"},
      {"M-g s", "printf", "Bash Builtins", "printf [-v VAR] FORMAT [ARGUMENTS]"},
      {"M-g s", "readarray", "Bash Builtins (part 2 of 2)", "readarray [-d DELIM]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " " + c.text);
    t.keys(c.keys);
    ASSERT_TRUE(t.waitUntil([&] { return t.screen().find("Index entry:") != std::string::npos ||
                                         t.screen().find("Indexed Topic:") != std::string::npos; }))
        << t.screen();
    t.raw(c.text);
    t.keys("Enter");
    EXPECT_TRUE(t.waitUntil([&] { return title(t) == c.title; })) << t.screen();
    EXPECT_TRUE(t.waitUntil([&] { return t.row(3).find(c.second) != std::string::npos; })) << t.screen();
    t.keys("t");
    ASSERT_TRUE(t.waitUntil([&] { return title(t) == "Top"; })) << t.screen();
  }
  t.keys("q");
  EXPECT_TRUE(t.waitUntil([&] { return exitCode() == 0; })) << t.screen();
}

TEST_F(ReaderKeys, TheManKeysPageTheLsManual) {
  if (!std::filesystem::exists("/usr/bin/man")) GTEST_SKIP() << "man is not installed";
  TmuxSession t(80, 25, command("--man ls"));
  ASSERT_TRUE(t.waitFor("list directory contents", kImport)) << t.screen();
  ASSERT_NE(t.row(2).find("NAME"), std::string::npos) << t.screen();
  // j and Enter scroll one line each, k one back (the text of a row
  // without the scroll bar beside it).
  auto text = [&](int row) { return t.row(row).substr(0, 60); };
  const std::string second = text(3);
  t.keys("j");
  ASSERT_TRUE(t.waitUntil([&] { return text(2) == second; })) << t.screen();
  const std::string third = text(3);
  t.keys("Enter");
  ASSERT_TRUE(t.waitUntil([&] { return text(2) == third; })) << t.screen();
  t.keys("k k");
  ASSERT_TRUE(t.waitUntil([&] { return t.row(2).find("NAME") != std::string::npos; })) << t.screen();
  // Space, f and Ctrl+F page on; b and Ctrl+B back; G the end, g the top.
  const struct {
    const char* keys;
    const char* text;
    bool shown;
  } cases[] = {
      {"Space", "NAME", false}, {"b", "NAME", true},     {"f", "NAME", false}, {"C-b", "NAME", true},
      {"C-f", "NAME", false},   {"G", "SEE ALSO", true}, {"g", "NAME", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    t.keys(c.keys);
    EXPECT_TRUE(t.waitUntil([&] { return (t.screen().find(c.text) != std::string::npos) == c.shown; }))
        << t.screen();
  }
  // / searches, n searches again.
  t.keys("/ - - a l m o s t Enter");
  ASSERT_TRUE(t.waitFor("--almost-all")) << t.screen();
  t.keys("q");
  EXPECT_TRUE(t.waitUntil([&] { return exitCode() == 0; })) << t.screen();
}

// The search field scrolls and keeps the whole text typed; a Find Again
// after the last hit says so again.
TEST_F(ReaderKeys, TheSearchFieldKeepsTheWholeText) {
  if (!std::filesystem::exists("/usr/bin/man")) GTEST_SKIP() << "man is not installed";
  TmuxSession t(80, 25, command("--man ls"));
  ASSERT_TRUE(t.waitFor("list directory contents", kImport)) << t.screen();
  // The field shows the end of a text wider than it.
  t.keys("F4");
  ASSERT_TRUE(t.waitFor("Text to Find:")) << t.screen();
  t.raw("abcdefghijklmnopqrstuvwxyz0123456789");
  ASSERT_TRUE(t.waitFor("rstuvwxyz0123456789")) << t.screen();
  EXPECT_EQ(t.screen().find("abcdefgh"), std::string::npos) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.waitGone("Text to Find:")) << t.screen();
  // Its first 19 characters are on the page; the whole text is not.
  t.keys("/");
  ASSERT_TRUE(t.waitFor("Text to Find:")) << t.screen();
  t.raw("do not list implied things");
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("Text not found.")) << t.screen();
  t.keys("Enter");
  ASSERT_TRUE(t.waitGone("Text not found.")) << t.screen();
  // The whole of a longer text is searched for and marked (the options
  // --hide and --ignore).
  t.keys("/");
  ASSERT_TRUE(t.waitFor("Text to Find:")) << t.screen();
  t.raw("do not list implied entries matching shell PATTERN");
  t.keys("Enter");
  EXPECT_TRUE(t.waitFor("►do not list implied entries matching shell PATTERN◄")) << t.screen();
  // Searching again past the last hit says "Text not found.", and again
  // after that, instead of starting over at the first hit.
  bool notFound = false;
  for (int i = 0; i < 3 && !notFound; ++i) {
    t.keys("n");
    notFound = t.waitFor("Text not found.", std::chrono::milliseconds(1500));
  }
  ASSERT_TRUE(notFound) << t.screen();
  t.keys("Enter");
  ASSERT_TRUE(t.waitGone("Text not found.")) << t.screen();
  t.keys("n");
  ASSERT_TRUE(t.waitFor("Text not found.")) << t.screen();
  t.keys("Enter");
  ASSERT_TRUE(t.waitGone("Text not found.")) << t.screen();
  t.keys("q");
  EXPECT_TRUE(t.waitUntil([&] { return exitCode() == 0; })) << t.screen();
}

TEST_F(ReaderKeys, TheButtonBarAndF1NameTheKeys) {
  const struct {
    const char* name;
    std::string args;
    std::string first;  // on the first page once it is shown
    const char* bar;
    const char* help;   // a line of the page F1 shows
  } cases[] = {
      {"an Info manual", shellQuote(kGrep), "┤Top├", "n:Next│p:Prev│u:Up│l:Back", "Info:  n p u  next, previous, up node"},
      {"a man page", "--man ls", "list directory contents", "Space:Page│b:Back│/:Search│n:Again", "man:   Space f b  pages    j k Enter  lines"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.args == shellQuote(kGrep) && !std::filesystem::exists(kGrep)) continue;
    if (c.args == "--man ls" && !std::filesystem::exists("/usr/bin/man")) continue;
    std::filesystem::remove(dir_ + "exit-code");
    TmuxSession t(80, 25, command(c.args));
    ASSERT_TRUE(t.waitFor(c.first, kImport)) << t.screen();
    EXPECT_NE(t.row(24).find(c.bar), std::string::npos) << t.screen();
    t.keys("F1");
    // The viewer's own help, which names the reader keys too (further down).
    ASSERT_TRUE(t.waitFor("Using this Viewer")) << t.screen();
    EXPECT_EQ(title(t), "Using this Viewer") << t.screen();
    t.keys("End");
    EXPECT_TRUE(t.waitFor(c.help)) << t.screen();
    t.keys("Escape");
    EXPECT_TRUE(t.waitFor(c.first)) << t.screen();
    t.keys("q");
    EXPECT_TRUE(t.waitUntil([&] { return exitCode() == 0; })) << t.screen();
  }
}

TEST_F(ReaderKeys, ANativeDatabaseKeepsItsOwnKeysUnlessAsked) {
  const struct {
    const char* name;
    std::vector<DbwKeyValue> settings;
    const char* global;  // manKeys of Viewer Global, null: none
    bool reader;         // n goes to the page Next names, Ctrl+C leaves
  } cases[] = {
      {"own keys by default", {}, nullptr, false},
      {"the database asks for the Info keys", {{"Keys", "info"}}, nullptr, true},
      {"the user asks for the Info keys", {}, "info", true},
      {"the user keeps the own keys", {{"Keys", "info"}}, "own", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeNative(c.settings);
    std::filesystem::remove(dir_ + "cfg/TAMBO.INI");
    if (c.global) std::ofstream(dir_ + "cfg/TAMBO.INI") << "[Viewer Global]\nmanKeys=" << c.global << "\n";
    std::filesystem::remove(dir_ + "exit-code");
    TmuxSession t(80, 25, command("/Q docs/n.tmb"));
    ASSERT_TRUE(t.waitFor("The page called First.")) << t.screen();
    // n: a reader goes to the page Next names; the own keys jump to the
    // link beginning with N and stay on the page.
    t.keys("n");
    if (c.reader) {
      EXPECT_TRUE(t.waitFor("The page called Second.")) << t.screen();
      t.keys("p");
      EXPECT_TRUE(t.waitFor("The page called First.")) << t.screen();
    } else {
      std::this_thread::sleep_for(300ms);
      EXPECT_NE(t.screen().find("The page called First."), std::string::npos) << t.screen();
    }
    // Ctrl+C leaves with the reader keys; the own keys keep it disarmed.
    t.keys("C-c");
    if (c.reader) {
      EXPECT_TRUE(t.waitUntil([&] { return exitCode() == 0; })) << t.screen();
    } else {
      std::this_thread::sleep_for(500ms);
      EXPECT_EQ(exitCode(), -1) << t.screen();
      t.keys("F10");
      EXPECT_TRUE(t.waitUntil([&] { return exitCode() == 0; })) << t.screen();
    }
  }
}

TEST_F(ReaderKeys, CtrlZStopsTheProgramAndFgBringsItBack) {
  if (!std::filesystem::exists("/bin/bash")) GTEST_SKIP() << "no bash for job control";
  writeNative({});
  // An interactive shell of its own, so that the stop is job control's.
  TmuxSession t(80, 25, "env -i PATH=/usr/bin:/bin TERM=xterm-256color PS1='READY$ ' /bin/bash --norc --noprofile -i");
  ASSERT_TRUE(t.waitFor("READY$")) << t.screen();
  // The program alone on the command line: a list after it would go on
  // when it stops.
  t.raw("cd " + shellQuote(dir_) + " && TAMBOINIT=" + shellQuote(dir_ + "cfg/") + " TAMBOPATH=" +
        shellQuote(dir_ + "docs") + " " + shellQuote(program_) + " /Q docs/n.tmb\n");
  ASSERT_TRUE(t.waitFor("The page called First.")) << t.screen();
  t.keys("C-z");
  // The shell's screen again, with the program stopped.
  ASSERT_TRUE(t.waitFor("Stopped")) << t.screen();
  EXPECT_EQ(t.flag("alternate_on"), "0");
  EXPECT_EQ(t.screen().find("The page called First."), std::string::npos) << t.screen();
  t.raw("fg\n");
  ASSERT_TRUE(t.waitFor("The page called First.")) << t.screen();
  EXPECT_EQ(t.flag("alternate_on"), "1");
  t.keys("F10");
  ASSERT_TRUE(t.waitGone("The page called First.")) << t.screen();
  t.raw("echo EXIT=$?\n");
  EXPECT_TRUE(t.waitFor("EXIT=0")) << t.screen();
}

// The mouse: the wheel scrolls the page and moves a menu's selection; the
// terminal is asked for bare motion only where the link cursor follows the
// pointer.
using Mouse = ReaderKeys;

TEST_F(Mouse, TheWheelScrollsThePageAndTheMenu) {
  if (!std::filesystem::exists("/usr/bin/man")) GTEST_SKIP() << "man is not installed";
  TmuxSession t(80, 25, command("--man ls"));
  ASSERT_TRUE(t.waitFor("list directory contents", kImport)) << t.screen();
  auto text = [&](int row) { return t.row(row).substr(0, 60); };
  const std::string fifth = text(5);
  t.raw("\x1b[<65;20;10M");  // a notch down: three lines on
  ASSERT_TRUE(t.waitUntil([&] { return text(2) == fifth; })) << t.screen();
  t.raw("\x1b[<64;20;10M");  // and up again
  ASSERT_TRUE(t.waitUntil([&] { return t.row(2).find("NAME") != std::string::npos; })) << t.screen();
  // In the Goto menu a notch down moves from its first item to the second
  // (History), which Enter chooses.
  t.keys("M-g");
  ASSERT_TRUE(t.waitFor("Backtrack")) << t.screen();
  t.raw("\x1b[<65;20;5M");
  std::this_thread::sleep_for(200ms);
  t.keys("Enter");
  EXPECT_TRUE(t.waitFor("<< History List >>")) << t.screen();
  t.keys("F10");
  EXPECT_TRUE(t.waitUntil([&] { return exitCode() == 0; })) << t.screen();
}

TEST_F(Mouse, BareMotionIsAskedForOnlyWhereTheCursorFollowsThePointer) {
  writeNative({});
  const struct {
    const char* name;
    std::string args;
    const char* first;
    const char* global;  // Viewer Global lines
    const char* allMotion;  // tmux's flag of mode 1003
  } cases[] = {
      {"a native database", "/Q docs/n.tmb", "The page called First.", "", "1"},
      {"link tracking off", "/Q docs/n.tmb", "The page called First.", "mouAutoTrackLinks=0\n", "0"},
      {"an imported man page", "--man ls", "list directory contents", "", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.args == "--man ls" && !std::filesystem::exists("/usr/bin/man")) continue;
    std::ofstream(dir_ + "cfg/TAMBO.INI") << "[Viewer Global]\n" << c.global;
    std::filesystem::remove(dir_ + "exit-code");
    TmuxSession t(80, 25, command(c.args));
    ASSERT_TRUE(t.waitFor(c.first, kImport)) << t.screen();
    EXPECT_TRUE(t.waitUntil([&] { return t.flag("mouse_all_flag") == c.allMotion; }))
        << "mouse_all_flag " << t.flag("mouse_all_flag");
    // Presses and drags are reported in every case, as SGR reports.
    EXPECT_EQ(t.flag("mouse_any_flag"), "1");
    EXPECT_EQ(t.flag("mouse_sgr_flag"), "1");
    t.keys("F10");
    EXPECT_TRUE(t.waitUntil([&] { return exitCode() == 0; })) << t.screen();
  }
}

}  // namespace
