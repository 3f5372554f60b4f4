// Broken sources: each gives one error naming the file, line and column
// (counted in characters, from 1) and the reason.
#include <cctype>
#include <gtest/gtest.h>

#include "tb_testutil.h"

namespace {

// One row of either table below: a source text, the place its error must name and a piece of the
// message.
struct ErrorCase {
  const char* what;
  const char* source;
  int line;
  int column;
  // Searched for inside the message, so the wording around it may change without breaking the
  // case.
  const char* reason;  // a part of the message
};

// Errors the parser finds.
// A test name made of the case's description: letters and digits, the rest
// turned into '_'.
std::string caseName(const ::testing::TestParamInfo<ErrorCase>& info) {
  std::string name;
  // The cast matters because isalnum is undefined for negative values, which a plain char can
  // hold.
  for (const char* c = info.param.what; *c; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  // Test names within a suite must be unique, and two descriptions may differ only in punctuation.
  // The index keeps them apart: "tab character" becomes tab_character_7.
  return name + "_" + std::to_string(info.index);
}

// The column is that of the offending word or character. Something missing is reported one past
// the end of the line: "@page" has five characters, so column 6. Unclosed markup points at its
// opening brace, and a label with two hot characters at the label's start. In the U+20AC case two
// 2-byte characters come first, so the column is 3 although the byte position is 5. Literals are
// split after an escape such as \x94 when the next letter is a hex digit.
const ErrorCase kParseErrors[] = {
    {"text before any page", "@name X\nhello\n", 2, 1, "text outside a page"},
    {"unknown directive", "@page a\n@bogus 1\n", 2, 1, "unknown directive '@bogus'"},
    {"page name starting with a digit", "@page 1abc\n", 1, 7, "bad page name"},
    {"missing page name", "@page\n", 1, 6, "missing page name"},
    {"page defined twice", "@page a\n@page b\n@page  a\n", 3, 8, "already defined"},
    {"character outside code page 437", "@page a\nab\xE2\x80\x94" "c\n", 2, 3, "U+2014"},
    {"column counts characters, not bytes", "@page a\n\xC3\xA9\xC3\xA9\xE2\x82\xAC\n", 2, 3, "U+20AC"},
    {"tab character", "@page a\nx\ty\n", 2, 2, "tab"},
    {"malformed UTF-8", "@page a\nxy\xFFz\n", 2, 3, "invalid UTF-8"},
    {"unclosed markup", "@page a\nsee {this|b\n", 2, 5, "not closed"},
    {"closing brace alone", "@page a\nx } y\n", 2, 3, "'}' without '{'"},
    {"markup that is neither link nor highlight", "@page a\nan {odd} one\n", 2, 4, "needs '|TARGET'"},
    {"empty link text", "@page a\n{|a}\n", 2, 1, "empty link text"},
    {"empty highlight", "@page a\nx {3:}\n", 2, 3, "empty highlight"},
    {"bad link target", "@page a\n{text|+x}\n", 2, 7, "bad target '+x'"},
    {"link target out of range", "@page a\n{t|40000}\n", 2, 4, "out of range"},
    {"@link column beyond 255", "@page a\n@link 0 300 2 a\n", 2, 9, "column 300 out of range"},
    {"@link kind beyond 7", "@page a\n@link 0 1 2 a 8\n", 2, 15, "kind 8 out of range"},
    {"@highlight without kind", "@page a\n@highlight 0 1 2\n", 2, 17, "missing kind"},
    {"@topic with a bad code", "@topic x home\n", 1, 8, "bad topic code 'x'"},
    {"@topic outside a page without page", "@topic -8\n", 1, 10, "missing page"},
    {"@button with an unknown key", "@button -8 F13 F2:Home\n", 1, 12, "bad key 'F13'"},
    {"@button without a label", "@button -8 F2\n", 1, 14, "missing button label"},
    {"two hot characters", "@button -8 F2 &a&b\n", 1, 15, "more than one '&'"},
    {"@item before @menu", "@item home none &Home\n", 1, 1, "@item before @menu"},
    {"a second @menu", "@menu &A\n@menu &B\n", 2, 1, "a second @menu"},
    {"@title outside a page", "@title Hello\n", 1, 1, "belongs inside a page"},
    {"text after @end", "@page a\nx\n@end\ny\n", 4, 1, "text after @end"},
    {"@set without '='", "@set ShortName\n", 1, 6, "expected KEY=VALUE"},
    {"@value with an empty key", "@page a\n@value =x\n", 2, 8, "empty key"},
    {"unknown page flag", "@page a\n@flags popup sticky\n", 2, 14, "unknown flag 'sticky'"},
    {"placement NN without position", "@page a\n@picture p.png NN\n", 2, 18, "needs a row and a column"},
    {"placement of three letters", "@page a\n@picture p.png TLX\n", 2, 16, "bad placement 'TLX'"},
    {"extra word after @end", "@page a\n@end now\n", 2, 6, "unexpected 'now'"},
    {"name too long", "@name 12345678901234567890123456789012345678901\n", 1, 7, "longer than 40"},
    {"CR LF line ends keep their columns", "@page a\r\nok\r\nx\xE2\x80\x94\r\n", 3, 2, "U+2014"},
};

class SourceErrors : public ::testing::TestWithParam<ErrorCase> {};

// The text goes straight to the parser, so guide.tbs is only a name here and no such file has to
// exist.
TEST_P(SourceErrors, NamesLineColumnAndReason) {
  const ErrorCase& c = GetParam();
  tbtest::Compiled r = tbtest::compileText(c.source, "guide.tbs");
  // Stops here if the source parses after all, since parseError then has nothing to check.
  ASSERT_FALSE(r.parsed) << c.what;
  EXPECT_EQ(r.parseError.at.file, "guide.tbs");
  EXPECT_EQ(r.parseError.at.line, c.line) << c.what << ": " << r.parseError.text();
  EXPECT_EQ(r.parseError.at.column, c.column) << c.what << ": " << r.parseError.text();
  EXPECT_NE(r.parseError.message.find(c.reason), std::string::npos)
      << c.what << ": " << r.parseError.text();
  std::string expectPrefix =
      "guide.tbs:" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": ";
  // rfind with position 0 can match only at the very start, so this tests that the printed error
  // begins with file, line and column, for example "guide.tbs:2:1: ".
  EXPECT_EQ(r.parseError.text().rfind(expectPrefix, 0), 0u) << r.parseError.text();
}

// Each row of the table runs as a test of its own, so a new case needs only a new row.
INSTANTIATE_TEST_SUITE_P(Table, SourceErrors, ::testing::ValuesIn(kParseErrors), caseName);

// Errors found once every page is known: the source parses, but cannot be
// compiled.
const ErrorCase kResolveErrors[] = {
    {"link to a missing page", "@page a\nsee {there|nowhere} now\n", 2, 12, "missing page 'nowhere'"},
    {"button to a missing page", "@button gone F2 &Go\n@page a\n", 1, 9, "missing page 'gone'"},
    {"topic to a missing page", "@topic -8 nowhere\n@page a\n", 1, 11, "missing page 'nowhere'"},
    {"picture file that does not exist", "@page a\n@picture missing.png CC\n", 2, 10, "cannot open picture"},
    {"picture file that is no PNG", "@page a\n@picture t.tbs CC\n", 2, 10, "not a PNG file"},
};

class ResolveErrors : public ::testing::TestWithParam<ErrorCase> {};

// Unlike the parse errors, these come as a list of findings, which can also hold entries that are
// not errors.
TEST_P(ResolveErrors, NameTheirPlace) {
  const ErrorCase& c = GetParam();
  tbtest::TempDir dir;
  // The source has to be on disk, because pictures are looked up beside it. The last case names
  // t.tbs itself as its picture: that file can be opened but is no PNG, whereas missing.png cannot
  // be opened at all.
  std::string path = dir.write("t.tbs", c.source);
  tbtest::Compiled r = tbtest::compileText(c.source, path);
  // A source that fails to parse is never resolved, so without this check the next line could hold
  // for the wrong reason.
  ASSERT_TRUE(r.parsed) << r.parseError.text();
  EXPECT_FALSE(r.resolved) << c.what;
  // Points into r.findings and stays null if no finding is an error, which the assertion after the
  // loop catches before it is used.
  const tb::Finding* first = nullptr;
  for (const tb::Finding& f : r.findings)
    if (f.error) { first = &f; break; }
  ASSERT_NE(first, nullptr) << c.what;
  // Places count as in the parse table: in "see {there|nowhere} now" the target starts at column
  // 12, after the bar.
  EXPECT_EQ(first->diag.at.line, c.line) << first->diag.text();
  EXPECT_EQ(first->diag.at.column, c.column) << first->diag.text();
  EXPECT_NE(first->diag.message.find(c.reason), std::string::npos) << first->diag.text();
}

// The prefix Table may appear twice because the suite name is part of the full test name.
INSTANTIATE_TEST_SUITE_P(Table, ResolveErrors, ::testing::ValuesIn(kResolveErrors), caseName);

}  // namespace
