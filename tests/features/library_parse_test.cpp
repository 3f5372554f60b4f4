// Reading the library's entries out of Info index nodes, Info directory
// files and man page NAME sections.
#include "features/library_parse.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

// Runs the library's parsers on small texts built in memory and compares their results field by
// field. indexNode wraps menu lines in a complete index node, so the index cases state only the
// entries that matter. The other groups cover the table of a split manual's parts, dir files, man
// page NAME sections, and unpacking. For unpacking, gzipped makes real gzip data with zlib, which
// the tests then join, damage or cut before handing it to libInflate.
std::string indexNode(const std::string& menu) {
  // The index marker holds NUL bytes, so its length is given: 12 bytes with the newline. Built
  // from the literal alone, the string would end at the first NUL and be empty.
  return std::string("\x1f\nFile: m.info,  Node: Index,  Up: Top\n\nIndex\n*****\n\n") +
         std::string("\0\b[index\0\b]\n", 12) + "* Menu:\n\n" + menu + "\n";
}

TEST(LibParseInfoIndex, EntriesOfIndexNodes) {
  const struct {
    const char* name;
    std::string text;
    std::vector<LibIndexEntry> want;
  } cases[] = {
      {"line on the entry's own line",
       indexNode("* --color:          Options.         (line 82)\n"),
       {{"--color", "Options", 82}}},
      {"line on a line of its own",
       indexNode("* --after-context:  Context Line Control.\n                     (line  25)\n"),
       {{"--after-context", "Context Line Control", 25}}},
      {"no line given", indexNode("* foo:  Bar.\n"), {{"foo", "Bar", 0}}},
      {"a repeat mark is taken off, the line kept",
       indexNode("* - <1>:  env invocation.  (line 102)\n* -:  Sort.  (line 3)\n"),
       {{"-", "env invocation", 102}, {"-", "Sort", 3}}},
      {"the same entry twice is one",
       indexNode("* foo:  Bar.  (line 2)\n* foo <1>:  Bar.  (line 2)\n"), {{"foo", "Bar", 2}}},
      {"a node in another manual",
       indexNode("* printf:  (libc)Formatted Output.  (line 4)\n"),
       {{"printf", "(libc)Formatted Output", 4}}},
      {"quoted names with colons and dots",
       indexNode("* \x7fstd::sort\x7f:  \x7f" "Algorithms. Sorting\x7f.  (line 9)\n"),
       {{"std::sort", "Algorithms. Sorting", 9}}},
      {"a term with spaces and a comma",
       indexNode("* color, distinguishing types:   General output formatting.\n"),
       {{"color, distinguishing types", "General output formatting", 0}}},
      {"malformed entries are skipped",
       indexNode("* no colon here\n* :  Empty.\n* empty node:   \n* ok:  Node.\n"), {{"ok", "Node", 0}}},
      {"a line mark that is not one", indexNode("* a:  N.  (line x)\n* b:  N.  (line 12\n"),
       {{"a", "N", 0}, {"b", "N", 0}}},
      {"a huge term is no entry", indexNode("* " + std::string(5000, 'x') + ":  N.\n* ok:  " + std::string(999, 'n') + ".\n"),
       {{"ok", std::string(999, 'n'), 0}}},
      {"control bytes in a term are dropped", indexNode("* a\x1b[31mb:  N.\n"), {{"a[31mb", "N", 0}}},
      {"a node without the index marker is no index",
       "\x1f\nFile: m.info,  Node: Menu,  Up: Top\n\n* Menu:\n\n* foo:  Bar.  (line 2)\n", {}},
      {"a chunk that is no node", std::string("\x1f\nTag Table:\n") + std::string("\0\b[index\0\b]\n", 12) +
                                      "* Menu:\n\n* foo:  Bar.\n",
       {}},
      {"no menu in the index node", std::string("\x1f\nFile: m,  Node: I\n\n") + std::string("\0\b[index\0\b]", 11),
       {}},
      {"empty text", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<LibIndexEntry> got = libParseInfoIndex(c.text);
    // ASSERT leaves the test on a mismatch, so the loop below cannot index past the shorter list.
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].term, c.want[i].term);
      EXPECT_EQ(got[i].node, c.want[i].node);
      EXPECT_EQ(got[i].line, c.want[i].line);
    }
  }
}

TEST(LibParseInfoIndex, IndirectTable) {
  // Only the part names come back, in table order and without their offsets; the tag table that
  // follows adds nothing.
  EXPECT_EQ(libParseIndirect("x\n\x1f\nIndirect:\nfind.info-1: 1234\nfind.info-2: 99999\n\x1f\nTag Table:\n"),
            (std::vector<std::string>{"find.info-1", "find.info-2"}));
  EXPECT_TRUE(libParseIndirect("\x1f\nFile: a,  Node: Top\n").empty());
  // A line without an offset is no part.
  EXPECT_EQ(libParseIndirect("\x1f\nIndirect:\nnoColon\n: 5\np: 1\n"), (std::vector<std::string>{"p"}));
}

TEST(LibParseDirFile, SectionsAndDescriptions) {
  const std::string dir =
      "Intro text * not an entry\n\x1f\nFile: dir,\tNode: Top\n\n* Menu:\n\n"
      "Basics\n"
      "* Bash: (bash).                 The GNU Bourne-Again SHell.\n"
      "* Common options: (coreutils)Common options.\n"
      "* Coreutils: (coreutils).       Core GNU utilities.\n"
      "* File permissions: (coreutils)File permissions.\n"
      "                                Access modes.\n"
      "\nDevelopment\n"
      "* bzip2: (bzip2.info).          A program and library\n"
      "                                  for data compression\n"
      "* Broken entry without a file\n";
  const auto got = libParseDirFile(dir);
  // The result is keyed by manual, not by menu title: three of the entries name coreutils and
  // share one key, and the broken line gives none.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got.at("bash").section, "Basics");
  EXPECT_EQ(got.at("bash").description, "The GNU Bourne-Again SHell.");
  // The first entry of a manual counts (a node of it, here).
  EXPECT_EQ(got.at("coreutils").description, "");
  // The entry names "bzip2.info", but the key has no ".info".
  EXPECT_EQ(got.at("bzip2").section, "Development");
  EXPECT_EQ(got.at("bzip2").description, "A program and library for data compression");
  EXPECT_TRUE(libParseDirFile("no menu at all").empty());
}

TEST(LibParseManName, NamesAndDescription) {
  const struct {
    const char* name;
    const char* text;
    // Stays empty when the page has no NAME section or that section has no dash; the "x \- y"
    // under SYNOPSIS must not be taken instead.
    std::vector<std::string> names;
    const char* description;
    // The target of a .so request, for a page that only points at another; its names and
    // description are then empty.
    const char* include;
  } cases[] = {
      {"plain", ".TH LS 1\n.SH NAME\nls \\- list directory contents\n.SH SYNOPSIS\n", {"ls"},
       "list directory contents", ""},
      {"several names, fonts", ".SH \"NAME\"\n\\fBgzip\\fR, gunzip, zcat \\- compress or expand files\n",
       {"gzip", "gunzip", "zcat"}, "compress or expand files", ""},
      {"request lines and specials",
       ".SH Name\n.B printf\n\\- format \\(em and print \\*(lqdata\\*(rq\n.SH DESCRIPTION\n", {"printf"},
       "format - and print data", ""},
      {"mdoc", ".Dd x\n.Sh NAME\n.Nm ssh ,\n.Nm slogin\n.Nd OpenBSD client\n.Sh SYNOPSIS\n", {"ssh", "slogin"},
       "OpenBSD client", ""},
      {"an include", ".\\\" comment\n.so man1/gzip.1\n", {}, "", "man1/gzip.1"},
      {"no NAME section", ".TH X 1\n.SH SYNOPSIS\nx \\- y\n", {}, "", ""},
      {"no dash", ".SH NAME\nfoo bar baz\n", {}, "", ""},
      {"escape bytes dropped", ".SH NAME\nev \\- a\x1b[2Jb\n", {"ev"}, "a[2Jb", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LibManName got = libParseManName(c.text);
    EXPECT_EQ(got.names, c.names);
    EXPECT_EQ(got.description, c.description);
    EXPECT_EQ(got.include, c.include);
  }
}

std::string gzipped(const std::string& text) {
  // compressBound reckons with the smaller zlib wrapper, so the extra 64 bytes leave room for the
  // gzip header and trailer.
  std::string out(compressBound(text.size()) + 64, '\0');
  z_stream z{};
  // Adding 16 to the window bits of 15 makes zlib write a gzip wrapper. EXPECT is used because
  // ASSERT cannot stand in a function that returns a value.
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // All input goes in with one call, so Z_STREAM_END also shows that the output buffer was large
  // enough.
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(LibInflate, GzipAndPlainText) {
  const std::string text(100000, 'x');
  std::string out;
  ASSERT_TRUE(libInflate(gzipped(text), out, 1 << 20));
  EXPECT_EQ(out, text);
  // Two members are one text.
  ASSERT_TRUE(libInflate(gzipped("ab") + gzipped("cd"), out, 100));
  EXPECT_EQ(out, "abcd");
  // Only as much as asked for.
  ASSERT_TRUE(libInflate(gzipped(text), out, 1000));
  EXPECT_EQ(out.size(), 1000u);
  ASSERT_TRUE(libInflate("plain text", out, 100));
  EXPECT_EQ(out, "plain text");
  // Damaged or cut short.
  std::string damaged = gzipped(text);
  // A gzip member ends with a four-byte CRC and a four-byte length, so the sixth byte from the end
  // lies in the CRC. The packed data itself stays intact.
  damaged[damaged.size() - 6] ^= 0x55;  // its check sum
  EXPECT_FALSE(libInflate(damaged, out, 1 << 20));
  // Twenty bytes hold the ten-byte header and only the start of the packed data, so the stream
  // never reaches its end.
  EXPECT_FALSE(libInflate(gzipped(text).substr(0, 20), out, 1 << 20));
}

}  // namespace
