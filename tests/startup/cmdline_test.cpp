// The command line: words into arguments, arguments into options, hot keys
// and their names, and the start-up texts.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "startup/cmdline.h"
#include "startup/messages.h"

namespace {

// Pins down how the words typed at start-up become viewer settings, one stage at a time.
// startSplitWords turns words into StartArg items, startReadOptions turns those into a
// StartOptions and a result code, and startParseKey and startKeyName convert hot keys between
// text, number and display name. The later tests take the message side: help, usage, failure texts
// and the program name. Most tests are tables of cases run in a loop, with the case printed on
// failure so that a broken row can be found. The file, directory and free-space checks are passed
// in as functions, so no result here depends on the disk of the machine running the tests.
std::vector<std::string> texts(const std::vector<StartArg>& args) {
  std::vector<std::string> out;
  // Drops the verbatim flag, so the tests that care about it check it on the StartArg itself.
  for (const StartArg& a : args) out.push_back(a.text);
  return out;
}

// The file test comes before option parsing: "/B" is in the set of files here, so it turns into
// "/M=/B" rather than the option /B. The last row types eight options in two words and expects
// seven back, so the limit counts arguments across words and the eighth is dropped without an
// error.
TEST(StartSplit, WordsBecomeArguments) {
  const std::set<std::string> files = {"guide.tmb", "/docs/My Guide.tmb", "/B"};
  const StartFileTest isFile = [&](const std::string& w) { return files.count(w) != 0; };
  const struct {
    const char* name;
    std::vector<std::string> words;
    std::vector<std::string> args;
  } cases[] = {
      {"a word that names a file is /M=", {"guide.tmb"}, {"/M=guide.tmb"}},
      {"a file name with a space stays one word", {"/docs/My Guide.tmb"}, {"/M=/docs/My Guide.tmb"}},
      {"even one that looks like an option", {"/B"}, {"/M=/B"}},
      {"valueless options together", {"/B/Q"}, {"/B", "/Q"}},
      {"a dash starts options too", {"-b", "-q/u"}, {"/b", "/q", "/u"}},
      {"-h and --help ask for the usage", {"-h", "--help"}, {"/?", "/?"}},
      {"the value of /M runs to the end of the word", {"/B/M=/a/b.tmb"}, {"/B", "/M=/a/b.tmb"}},
      {"so do /K and /L", {"/K=AH,AL/Q", "/L=\"/\",\"x\""}, {"/K=AH,AL/Q", "/L=\"/\",\"x\""}},
      {"look-up words", {"install", "keys"}, {"install", "keys"}},
      {"a quoted phrase is one word", {"hot keys"}, {"hot keys"}},
      {"empty words are skipped", {"", "/Q"}, {"/Q"}},
      {"at most seven arguments", {"/B/Q/B/Q", "/B/Q/B/Q"}, {"/B", "/Q", "/B", "/Q", "/B", "/Q", "/B"}},
  };
  for (const auto& c : cases) {
    // Starts as true so that the EXPECT_FALSE below proves the call clears the flag, not merely
    // that it leaves it alone.
    bool version = true;
    EXPECT_EQ(texts(startSplitWords(c.words, isFile, &version)), c.args) << c.name;
    EXPECT_FALSE(version) << c.name;
  }
  bool version = false;
  // --version is reported through the flag alone and yields no argument, so a caller that looks
  // only at the returned list would miss it.
  EXPECT_TRUE(startSplitWords({"--version"}, isFile, &version).empty());
  EXPECT_TRUE(version);
  // The version pointer may be null. The pair also shows what verbatim separates: "guide.tmb" was
  // recognised as a file name and is marked, while "/m=Guide" was typed as an option and is not,
  // though both name a manual.
  const auto args = startSplitWords({"guide.tmb", "/m=Guide"}, isFile, nullptr);
  ASSERT_EQ(args.size(), 2u);
  EXPECT_TRUE(args[0].verbatim);
  EXPECT_FALSE(args[1].verbatim);
}

// A word starting with '/' may be a path or a group of options, and the rows fix the line between
// them. "/B/Q/X" has single letters between its slashes and splits into three options, even though
// X is invalid; "/B/nothere" has a longer part after a slash and becomes one file name. Reading a
// mistyped path as options would report a bad option instead of a missing file.
TEST(StartSplit, APathThatIsNotThereIsAFileNotOptions) {
  // Nothing is a file here; /tmp and /docs are directories.
  const StartFileTest isFile = [](const std::string&) { return false; };
  const std::set<std::string> dirs = {"/tmp", "/docs"};
  // "/docs" has one part and no '.', so its spelling alone does not mark it as a path; this test
  // is what decides it.
  const StartFileTest isDir = [&](const std::string& w) { return dirs.count(w) != 0; };
  const struct {
    const char* name;
    std::string word;
    std::vector<std::string> args;
    bool verbatim;  // of the first argument
  } cases[] = {
      {"a missing absolute path", "/tmp/typo.tmb", {"/M=/tmp/typo.tmb"}, true},
      {"a second '/'", "/tmp/typo", {"/M=/tmp/typo"}, true},
      {"a '.'", "/typo.tmb", {"/M=/typo.tmb"}, true},
      {"a directory", "/docs", {"/M=/docs"}, true},
      {"a name after options", "/B/nothere", {"/M=/B/nothere"}, true},
      {"valueless options stay options", "/B/Q", {"/B", "/Q"}, false},
      {"grouped options with an invalid one", "/B/Q/X", {"/B", "/Q", "/X"}, false},
      {"an invalid option first in a group", "/X/B", {"/X", "/B"}, false},
      {"/M with a path", "/M=/tmp/db/edge", {"/M=/tmp/db/edge"}, false},
      {"/K with two keys", "/K=AH,AL", {"/K=AH,AL"}, false},
      {"an option letter with more after it", "/Quiet", {"/Quiet"}, false},
      {"an invalid option that is no path", "/X", {"/X"}, false},
      {"one hot key is still an invalid option", "/K=AH", {"/K=AH"}, false},
      {"a dash word is never a path", "-x.y", {"/x.y"}, false},
  };
  for (const auto& c : cases) {
    const auto args = startSplitWords({c.word}, isFile, nullptr, isDir);
    EXPECT_EQ(texts(args), c.args) << c.name;
    // Has to be an ASSERT, because the next line reads args[0], which is undefined on an empty
    // vector.
    ASSERT_FALSE(args.empty()) << c.name;
    EXPECT_EQ(args[0].verbatim, c.verbatim) << c.name;
  }
  // Without a directory test a word of one part is read as options.
  EXPECT_EQ(texts(startSplitWords({"/docs"}, isFile, nullptr)), std::vector<std::string>{"/docs"});
}

struct OptCase {
  const char* name;
  // Arguments as they stand after splitting, one option or look-up word each, not raw words from
  // the shell.
  std::vector<std::string> args;
  int result;
};

// Runs startReadOptions on its own, without the splitter, so verbatim is false throughout. The
// free-space function ignores the drive letter it is asked about and answers with freeSpace. The
// result pointer is written unconditionally and must not be null.
StartOptions read(const std::vector<std::string>& words, int* result, long freeSpace = 100) {
  std::vector<StartArg> args;
  for (const auto& w : words) args.push_back({w, false});
  StartOptions opts;
  *result = startReadOptions(args, opts, [freeSpace](char) { return freeSpace; });
  return opts;
}

// Arguments are read from left to right and the first decisive one settles the result: {"/?",
// "/Z"} gives usage, {"/Z", "/?"} gives invalid. Option letters are accepted in either case.
TEST(StartOptions, ResultsOfReading) {
  const OptCase cases[] = {
      {"no arguments", {}, startOptOk},
      {"/?", {"/?"}, startOptUsage},
      {"/? wins over a later invalid option", {"/?", "/Z"}, startOptUsage},
      {"an invalid option ends at once", {"/Z", "/?"}, startOptInvalid},
      {"a bare slash", {"/"}, startOptInvalid},
      {"--foo", {"/-foo"}, startOptInvalid},
      {"lower case options", {"/b", "/q", "/u", "/i"}, startOptOk},
      {"/IZ", {"/IZ"}, startOptInvalid},
      {"/I=X", {"/I=X"}, startOptOk},
      {"/K with one key", {"/K=AH"}, startOptInvalid},
      {"/K with a key of 5 characters", {"/K=AF100,AL"}, startOptInvalid},
      {"/K with a key of 1 character", {"/K=A,AL"}, startOptInvalid},
      {"/K with a digit key", {"/K=A1,AL"}, startOptInvalid},
      {"/K with Enter", {"/K=CM,AL"}, startOptInvalid},
      {"/K with a plain letter", {"/K=AH,SL"}, startOptInvalid},
      {"/L in its form", {"/L=\"x\",\"y\""}, startOptOk},
      {"/L without the comma", {"/L=\"x\"\"y\""}, startOptInvalid},
      {"/L with text after it", {"/L=\"x\",\"y\"z"}, startOptInvalid},
      {"/L unquoted", {"/L=x,y"}, startOptInvalid},
  };
  for (const auto& c : cases) {
    int result = -1;
    read(c.args, &result);
    EXPECT_EQ(result, c.result) << c.name;
  }
}

// Being already installed is decided at the /I itself, before its swap letter is looked at: "/IQ"
// gives startOptAlready here, while an unknown letter such as in "/IZ" is invalid when no copy is
// present. An error earlier on the line still wins.
TEST(StartOptions, InstallWithACopyPresentEndsAtOnce) {
  const OptCase cases[] = {
      {"/I", {"/I"}, startOptAlready},
      {"a swap letter that is no kind", {"/IQ"}, startOptAlready},
      {"an invalid option after it", {"/I", "/Z"}, startOptAlready},
      {"an invalid option before it", {"/Z", "/I"}, startOptInvalid},
      {"no /I", {"/Q"}, startOptOk},
  };
  for (const auto& c : cases) {
    std::vector<StartArg> args;
    for (const auto& w : c.args) args.push_back({w, false});
    StartOptions opts;
    // This field is an input and has to be set before reading, which is why the test builds its
    // own options instead of calling read().
    opts.copyPresent = true;
    EXPECT_EQ(startReadOptions(args, opts, [](char) { return 100L; }), c.result) << c.name;
  }
}

TEST(StartOptions, WhatTheOptionsSet) {
  int r = 0;
  StartOptions o = read({"/b", "guide", "/q"}, &r);
  EXPECT_EQ(r, startOptOk);
  EXPECT_TRUE(o.blackWhite);
  EXPECT_TRUE(o.quiet);
  EXPECT_FALSE(o.install);
  EXPECT_EQ(o.topicText, "GUIDE");  // look-up words are upper-cased

  o = read({"first", "second"}, &r);
  EXPECT_EQ(o.topicText, "SECOND");  // the last word wins
  o = read({"hot keys"}, &r);
  EXPECT_EQ(o.topicText, "HOT KEYS");
  // Look-up text is cut at 63 characters, so 80 typed letters leave 63, without an error.
  o = read({std::string(80, 'w')}, &r);
  EXPECT_EQ(o.topicText, std::string(63, 'W'));

  o = read({"/M= /home/Ann/Guide.tmb"}, &r);
  EXPECT_TRUE(o.haveManName);
  EXPECT_EQ(o.manName, "/home/Ann/Guide.tmb");  // spaces after '=' skipped, case kept
  // The '=' after the option letter may be left out: "/mGuide" means the same as "/M=Guide".
  o = read({"/mGuide"}, &r);
  EXPECT_EQ(o.manName, "Guide");

  o = read({"/U"}, &r);
  EXPECT_TRUE(o.uninstall);

  // Unescaped, the argument is /L="<(",">)": two quoted strings joined by a comma, the left
  // delimiter first. Each may be longer than one character.
  o = read({"/L=\"<(\",\">)\""}, &r);
  EXPECT_TRUE(o.delimiters);
  EXPECT_EQ(o.delimLeft, "<(");
  EXPECT_EQ(o.delimRight, ">)");
}

// The letter after /I picks the swap kind, and C or no letter leaves it 0. For D a further letter
// names the drive, so "/IDD" gives kind 'D' on drive 'D', while "/ID" leaves the drive 0. Letters
// after X are ignored, as "/ixtra" shows.
TEST(StartOptions, InstallSwapKinds) {
  const struct {
    const char* arg;
    int result;
    int kind;
    char drive;
    // What the free-space function answers; -1 stands for a drive that cannot be used and turns
    // "/IDQ" into startOptNoSwap.
    long freeSpace;
  } cases[] = {
      {"/I", startOptOk, 0, 0, 100},       {"/IC", startOptOk, 0, 0, 100},
      {"/I=C", startOptOk, 0, 0, 100},     {"/IE", startOptOk, 'E', 0, 100},
      {"/IX", startOptOk, 'X', 0, 100},    {"/ID", startOptOk, 'D', 0, 100},
      {"/IDD", startOptOk, 'D', 'D', 100}, {"/ixtra", startOptOk, 'X', 0, 100},
      {"/IDQ", startOptNoSwap, 'D', 'Q', -1},
  };
  for (const auto& c : cases) {
    int r = 0;
    const StartOptions o = read({c.arg}, &r, c.freeSpace);
    EXPECT_EQ(r, c.result) << c.arg;
    // Holds for the startOptNoSwap row too: install, kind and drive are filled in although the
    // result is a failure.
    EXPECT_TRUE(o.install) << c.arg;
    EXPECT_EQ(o.swapKind, c.kind) << c.arg;
    EXPECT_EQ(o.swapDrive, c.drive) << c.arg;
  }
}

TEST(StartHotKeys, KeyTextsValuesAndNames) {
  const struct {
    const char* text;
    bool ok;
    // The high byte holds the modifier, 0x08 for Alt and 0x04 for Ctrl, and the low byte the key.
    // H is 0x23, so "AH" is 0x0823; F10 is 0x44, so "AF10" is 0x0844 and plain F10 would be
    // 0x0044. For a letter, just the first one counts towards the value: "AZ9" has the value of
    // Alt+Z, though its name keeps the whole "Z9".
    std::uint16_t value;
    const char* name;
  } cases[] = {
      {"AH", true, 0x0823, "<Alt>+<H>"},   {"CL", true, 0x0426, "<Ctrl>+<L>"},
      {"F1", true, 0x003B, "<F1>"},        {"AF10", true, 0x0844, "<Alt>+<F10>"},
      {"AF12", true, 0x0886, "<Alt>+<F12>"}, {"CF9", true, 0x0443, "<Ctrl>+<F9>"},
      {"AFX", true, 0x0821, "<Alt>+<FX>"},  // F followed by anything else: the letter F
      {"NONE", true, 0, "(not used)"},     {"AZ9", true, 0x082C, "<Alt>+<Z9>"},
      {"A1", false, 0, ""},                {"C", false, 0, ""},
      {"ABCDE", false, 0, ""},             {"A#", false, 0, ""},
      // A hot key must not take over typing: the Ctrl letters that are
      // the terminal's Backspace, Tab, newline and Enter, and plain letters.
      {"CH", false, 0, ""},                {"CI", false, 0, ""},
      {"CJ", false, 0, ""},                {"CM", false, 0, ""},
      {"CMX", false, 0, ""},               {"SH", false, 0, ""},
      {"XY", false, 0, ""},                {"FX", false, 0, ""},
      {"CG", true, 0x0422, "<Ctrl>+<G>"},  {"AM", true, 0x0832, "<Alt>+<M>"},
      {"F", false, 0, ""},                 {"F12", true, 0x0086, "<F12>"},
  };
  for (const auto& c : cases) {
    // No row expects 0xFFFF, so a call that succeeds without storing a value is caught.
    std::uint16_t value = 0xFFFF;
    std::string name;
    EXPECT_EQ(startParseKey(c.text, &value, &name), c.ok) << c.text;
    // For a refused text the outputs are not checked, so the 0 and "" in those rows are fillers.
    if (!c.ok) continue;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(name, c.name) << c.text;
  }

  int r = 0;
  // NONE is a valid choice that switches a key off: it is stored as 0 and the result is still
  // startOptOk.
  StartOptions o = read({"/K=NONE,AL"}, &r);
  EXPECT_EQ(r, startOptOk);
  EXPECT_EQ(o.popupKey, 0);
  EXPECT_EQ(o.popupName, "(not used)");
  EXPECT_EQ(o.lookupKey, 0x0826);
  // Lower case, a space in place of '=' and spaces around the comma are all accepted.
  o = read({"/k af10 , af12"}, &r);
  EXPECT_EQ(r, startOptOk);
  EXPECT_EQ(o.popupKey, 0x0844);
  EXPECT_EQ(o.lookupKey, 0x0886);
  EXPECT_EQ(o.lookupName, "<Alt>+<F12>");

  EXPECT_EQ(startKeyName(0x0823), "<Alt>+<H>");
  EXPECT_EQ(startKeyName(0x0444), "<Ctrl>+<F10>");
  EXPECT_EQ(startKeyName(0x0085), "<F11>");
  EXPECT_EQ(startKeyName(0), "(not used)");
  // A value whose low byte is not a known key gets the same name as 0, even with the Alt bit set.
  EXPECT_EQ(startKeyName(0x0801), "(not used)");
}

// The answer is the word as the user typed it, not the split argument: for "/B/X" it is the whole
// word, although only X is unknown. An empty string means that nothing was unknown.
TEST(StartOptions, TheUnknownOptionIsNamed) {
  const StartFileTest noFile = [](const std::string&) { return false; };
  const StartFileTest isFile = [](const std::string& w) { return w == "-notes"; };
  const struct {
    std::vector<std::string> words;
    StartFileTest files;
    const char* unknown;
  } cases[] = {
      {{"--hlep"}, noFile, "--hlep"},
      {{"/Q", "/Z"}, noFile, "/Z"},
      {{"grep", "/B/X"}, noFile, "/B/X"},      // within a word of several
      {{"/Q", "/B", "word"}, noFile, ""},      // all understood
      {{"-notes", "/Z"}, isFile, "/Z"},        // a file that looks like an option is no option
      {{"/K=AH"}, noFile, "/K=AH"},            // a value not understood
  };
  for (const auto& c : cases)
    EXPECT_EQ(startUnknownWord(c.words, c.files), c.unknown) << c.words[0];
  // Control characters come out as a backslash and three octal digits, so a mistyped word cannot
  // send escape sequences to the terminal: ESC turns into \033 and BEL into \007.
  EXPECT_EQ(startUnknownOptionText("tambo", "--x\x1b]0;T\a"), "tambo: unrecognized option '--x\\033]0;T\\007'\n");
}

TEST(StartMessages, HelpSpeaksOfThisSystem) {
  const std::string help = startHelpText("tambo");
  // rfind with position 0 can match only at the very start, which makes this a prefix test; the
  // full text is free to change after it.
  EXPECT_EQ(help.rfind("\nHypertext Viewer Version 2.01\n\nUsage: tambo [lookup]", 0), 0u) << help;
  for (const char* named : {"--help", "--version", "--pop-up", "--api", "--shell-init", "--man",
                            "resident copy", "TAMBOPATH", "':' or ';'"})
    EXPECT_NE(help.find(named), std::string::npos) << named;
  // The search is case-sensitive: "memory" is refused, "Memory" would pass.
  for (const char* dosWord : {"TSR", "EMS", "XMS", "Expanded", "eXtended", "Disk drive", "memory"})
    EXPECT_EQ(help.find(dosWord), std::string::npos) << dosWord;
  // Every line fits an 80-column terminal.
  std::size_t start = 0;
  // Measures from one line end to the next, without the '\n' itself. Text after the last '\n' is
  // not measured, and the length is in bytes, so a multi-byte character counts more than once.
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
}

TEST(StartMessages, UsageAndFailureTexts) {
  const std::string usage = startUsageText("tambo");
  EXPECT_EQ(usage.rfind("\nHypertext Viewer Version 2.01\n\ntambo [lookup] [/M=filespec[.K!]]", 0), 0u)
      << usage;
  EXPECT_NE(usage.find("    /Q   (Quiet) Don't display logo; minimize messages.\n"), std::string::npos);
  EXPECT_NE(usage.find("--man PAGE a man page"), std::string::npos) << "the Linux forms are named";
  EXPECT_EQ(usage.find('\r'), std::string::npos);  // host line ends only
  EXPECT_EQ(usage.back(), '\n');

  // Code 1 depends on the name: with one it blames that file, without one it gives the same text
  // as code 2, which ignores the name. Codes 3 and 5 share a text, and 7 and 10 show the numbered
  // fallback. Only the text for code 4 ends with a line end, so a caller cannot assume either
  // form.
  const struct {
    int code;
    const char* name;
    const char* text;
  } cases[] = {
      {1, "/x/guide.tmb", "File '/x/guide.tmb' not found or not a hypertext file."},
      {1, "", "No hypertext files found.\nUse export TAMBOPATH=/path/to/manuals to ensure files are found."},
      {2, "x", "No hypertext files found.\nUse export TAMBOPATH=/path/to/manuals to ensure files are found."},
      {3, "a.tmb", "File error in 'a.tmb'."},
      {5, "a.tmb", "File error in 'a.tmb'."},
      {4, "a.tmb", "Not enough memory.\n"},
      {10, "a.tmb", "Viewer internal error #10"},
      {7, "a.tmb", "Viewer internal error #7"},
  };
  for (const auto& c : cases) EXPECT_EQ(startFailureText(c.code, c.name), c.text) << c.code;
}

// A file name is outside text: its control characters are shown, never sent.
TEST(StartMessages, FileNamesShowTheirControlCharacters) {
  // A \x escape in a C++ string takes in every hex digit that follows; the ']' ends it here. Keep
  // a character that is not a hex digit after it when changing these strings.
  const std::string name = "/tmp/\x1b]0;PWNED\a.tmb";
  EXPECT_EQ(startFailureText(1, name), "File '/tmp/\\033]0;PWNED\\007.tmb' not found or not a hypertext file.");
  EXPECT_EQ(startFailureText(3, "a\nb"), "File error in 'a\\012b'.");
  EXPECT_EQ(startProgramName("/bin/t\x1b[2J"), "t\\033[2J");
}

// The name is the part after the last '/', cut at its first '.' and then to eight characters:
// "viewer.bin.old" gives "viewer" and "averylongprogramname" gives "averylon". A null or empty
// path falls back to "TAMBO".
TEST(StartMessages, ProgramName) {
  EXPECT_EQ(startProgramName("/usr/local/bin/tambo"), "tambo");
  EXPECT_EQ(startProgramName("/opt/x/viewer.bin.old"), "viewer");
  EXPECT_EQ(startProgramName("/opt/averylongprogramname"), "averylon");
  EXPECT_EQ(startProgramName(nullptr), "TAMBO");
  EXPECT_EQ(startProgramName(""), "TAMBO");
}

}  // namespace
