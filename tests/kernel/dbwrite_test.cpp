// The database writer at the byte level: file layout, text coding,
// compression and heap need, checked with small decoders of the test's own.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kernel/dbwrite.h"
#include "kernel/dbwrite_heap.h"
#include "kernel/dbwrite_huff.h"
#include "kernel/dbwrite_text.h"
#include "example_db.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Words are low byte first. The checked at() makes a wrong offset end the test with an exception
// instead of reading stray memory.
unsigned get16(const Bytes& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
std::uint32_t get32(const Bytes& b, std::size_t at) { return get16(b, at) | (get16(b, at + 2) << 16); }

// Expands a coded line the way the format defines it.
std::string expand(const Bytes& coded, std::size_t& at, const std::vector<std::string>& words) {
  // The caller's `at` moves along and ends one past the closing 0, so a caller can check where the
  // line stopped.
  std::string out;
  for (;;) {
    std::uint8_t c = coded.at(at++);
    if (c == 0) return out;
    if (c == 0x01) {
      // The count is fetched in a statement of its own, because count and byte both advance `at`
      // and must be read in that order. 01 05 '-' gives five dashes.
      std::uint8_t n = coded.at(at++);
      out.append(n, static_cast<char>(coded.at(at++)));
    } else if (c >= 0x02 && c <= 0x05) {
      // Word numbers in coded text start at 1, hence the - 1. A number of 0 wraps to a huge index
      // and at() throws.
      std::string w = words.at(coded.at(at++) - 1);
      // 04 and 05 ask for the capital form: 'i' (69h) less 20h is 'I' (49h). `w` is a copy, so the
      // dictionary keeps its own spelling.
      if (c >= 0x04) w[0] = static_cast<char>(w[0] - 0x20);
      out += w;
      // The odd codes also stand for the space behind the word, so 05 01 gives "Index " when word
      // 1 is "index".
      if (c == 0x03 || c == 0x05) out += ' ';
    } else if (c == 0xFF) {
      // FFh takes the next byte as it stands. That is how text can hold the bytes 01h to 05h and
      // FFh, which would otherwise read as codes.
      out += static_cast<char>(coded.at(at++));
    } else {
      out += static_cast<char>(c);
    }
  }
}

Bytes encode(const std::string& text, const std::vector<std::string>& words) {
  Bytes out;
  dbwEncodeLine(text, dbwMakeDictionary(words), out);
  return out;
}

// Decodes a Huffman-coded record by walking the tree bit by bit.
Bytes treeWalk(const Bytes& tree, const Bytes& stored) {
  // The first word holds the decoded length. It must end the loop, since the zero bits that fill
  // the last byte could otherwise decode as further bytes.
  std::size_t d = get16(stored, 0);
  Bytes out;
  std::size_t bit = 16;
  while (out.size() < d) {
    std::size_t node = 0;
    for (;;) {
      // Bits are taken from the top of each byte down. `bit` counts from the start of the record
      // and begins at 16, behind the length word.
      int b = (stored.at(bit / 8) >> (7 - bit % 8)) & 1;
      ++bit;
      // A node is two words, 4 bytes: the word at `node` serves bit 0, the one 2 bytes on serves
      // bit 1.
      std::size_t at = node + 2 * b;
      unsigned w = get16(tree, at);
      // The top bit marks a leaf, whose low byte is the decoded value. With the tree 41 80 42 80,
      // bit 0 reads 8041h and yields 41h.
      if (w & 0x8000) {
        out.push_back(static_cast<std::uint8_t>(w & 0xFF));
        break;
      }
      // An inner word is a distance from the word itself, not from the start of its node, so `at`
      // is the base here.
      node = at + w;
    }
  }
  return out;
}

// The header chunk tags of a file, in order, up to FZ.
std::string headerTags(const Bytes& f) {
  std::string tags;
  // The chunks start behind the 6 bytes of magic.
  std::size_t at = 6;
  for (;;) {
    char letter = static_cast<char>(f.at(at + 1));
    tags += letter;
    // FZ has no length word, so the walk must return before it tries to read one.
    if (letter == 'Z') return tags;
    at += 4 + get16(f, at + 2);
  }
}

TEST(DbWrite, ExampleDatabaseComesOutByteForByte) {
  const Bytes expected = {
      0x59, 0x71, 0x4B, 0x21, 0x00, 0x00,                                // magic
      0x46, 0x56, 0x02, 0x00, 0x30, 0x30,                                // FV
      0x46, 0x49, 0x0C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // FI
      0x00, 0x00, 0x00, 0x00, 0x00,                                      //
      0x46, 0x44, 0x06, 0x00, 0x01, 0x00, 0x47, 0x00, 0x00, 0x00,        // FD
      0x46, 0x52, 0x06, 0x00, 0x01, 0x00, 0xF8, 0xFF, 0x00, 0x00,        // FR
      0x46, 0x57, 0x08, 0x00, 0x01, 0x00, 0x69, 0x6E, 0x64, 0x65, 0x78, 0x00,  // FW
      0x46, 0x4E, 0x05, 0x00, 0x44, 0x65, 0x6D, 0x6F, 0x00,              // FN
      0x46, 0x5A,                                                        // FZ
      0x50, 0x41,                                                        // PA
      0x50, 0x49, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x50, 0x54, 0x03, 0x00, 0x04, 0x01, 0x00,  // PT
      0x50, 0x5A};
  // Checks the table above itself first. Its FD entry is 47h = 71: 6 magic + 6 FV + 16 FI + 10 FD
  // + 10 FR + 12 FW + 9 FN + 2 FZ, which is where PA starts.
  ASSERT_EQ(expected.size(), 96u);
  Bytes out;
  DbwError err;
  DbwStats stats;
  ASSERT_EQ(dbwBuild(exampleDatabase(), out, err, &stats), dbwOk) << err.message;
  EXPECT_EQ(out, expected);
  EXPECT_EQ(stats.heapNeed, 387u);
  EXPECT_EQ(stats.sizeA + stats.sizeB, 0);
}

TEST(DbWrite, HeaderChunksFollowTheRequestedOrder) {
  DbwDatabase db = exampleDatabase();
  // A setting brings in FS and compression brings in FC. With the example's topic, all eight
  // header chunks are then present to be ordered.
  db.settings = {{"Colors", "1f"}};
  db.options.compress = true;
  struct Case {
    std::string order, tags;
  } cases[] = {
      {"VIDRSWCN", "VIDRSWCNZ"},
      {"NCWSRDIV", "NCWSRDIVZ"},
      {"DN", "DNVIRSWCZ"},  // the rest in the default order
      {"", "VIDRSWCNZ"},
  };
  for (const Case& c : cases) {
    db.options.headerOrder = c.order;
    Bytes out;
    DbwError err;
    DbwStats stats;
    ASSERT_EQ(dbwBuild(db, out, err, &stats), dbwOk) << err.message;
    EXPECT_EQ(headerTags(out), c.tags) << c.order;
    // The page table points just behind FZ, and the page decodes.
    std::size_t fd = out.size();
    // `fd` starts as the file size, meaning not found. The same chunks were walked by headerTags
    // above, with checked reads, up to Z.
    for (std::size_t at = 6; out[at + 1] != 'Z'; at += 4 + get16(out, at + 2))
      if (out[at + 1] == 'D') fd = at;
    ASSERT_LT(fd, out.size());
    // The first page offset lies behind FD's tag, length word and page count, 2 bytes each. It
    // depends on the size of the whole header, so it must come out right even when FD is written
    // before longer chunks.
    std::uint32_t first = get32(out, fd + 6);
    EXPECT_EQ(out[first - 2], 'F');
    EXPECT_EQ(out[first - 1], 'Z');
    EXPECT_EQ(stats.pageOffsets.at(0), first);
  }
}

TEST(DbWrite, ChunksWithNothingToSayAreLeftOut) {
  DbwDatabase db;
  db.name = "";
  db.pages.resize(1);
  db.options.dictionary = false;
  Bytes out;
  DbwError err;
  ASSERT_EQ(dbwBuild(db, out, err), dbwOk);
  // An empty name and a disabled dictionary still leave FN and FW in place; FR, FS and FC are the
  // ones that drop out.
  EXPECT_EQ(headerTags(out), "VIDWNZ");
  // An empty page: PA, PI, PZ only.
  std::size_t page = out.size() - 18;
  // 18 bytes is the whole record: PA 2, PI 4 + 10, PZ 2.
  EXPECT_EQ(Bytes(out.begin() + page, out.begin() + page + 4), (Bytes{'P', 'A', 'P', 'I'}));
  EXPECT_EQ(Bytes(out.end() - 2, out.end()), (Bytes{'P', 'Z'}));
}

TEST(DbWrite, PageChunksCarryEveryField) {
  DbwDatabase db;
  db.name = "Chunks";
  db.options.dictionary = false;
  DbwPage p;
  p.title = "T";
  p.flags = 0x000100C5;
  p.w0 = 0x1234;
  p.lines = {"a", "b", "c"};
  // Given out of order; written by line, then column, equal places kept.
  p.links = {{2, 5, 1, -8, 0}, {0, 9, 2, 7, 3}, {2, 1, 1, 300, 0}};
  p.highlights = {{1, 0, 1, 6}, {0, 0, 1, 1}};
  p.values = {{"Fill", "177"}, {"_rA", "x"}};
  // Two lengths and two fill bytes let the G case tell the pictures apart from anything else.
  p.pictures = {Bytes(16, 0xAB), Bytes(17, 0xCD)};
  p.extraChunks = {{'X', {1, 2}}};
  db.pages = {p};
  Bytes out;
  DbwError err;
  DbwStats stats;
  ASSERT_EQ(dbwBuild(db, out, err, &stats), dbwOk) << err.message;
  Bytes rec(out.begin() + stats.pageOffsets[0], out.end());
  ASSERT_EQ(rec[0], 'P');
  ASSERT_EQ(rec[1], 'A');
  std::string tags;
  // Starts behind PA, which has no length word. The loop has no condition of its own and ends at
  // the Z check below.
  for (std::size_t at = 2;; at += 4 + get16(rec, at + 2)) {
    char letter = static_cast<char>(rec.at(at + 1));
    tags += letter;
    Bytes data(rec.begin() + at + 4, rec.begin() + at + 4 + (letter == 'Z' ? 0 : get16(rec, at + 2)));
    switch (letter) {
      case 'I':
        // In order: w0, a zero word, the line count 3, and the 32-bit flags with the low byte
        // first.
        EXPECT_EQ(data, (Bytes{0x34, 0x12, 0, 0, 3, 0, 0xC5, 0x00, 0x01, 0x00}));
        break;
      case 'N': EXPECT_EQ(data, (Bytes{'T', 0})); break;
      case 'T': EXPECT_EQ(data, (Bytes{'a', 0, 'b', 0, 'c', 0})); break;
      case 'L':
        EXPECT_EQ(data, (Bytes{3, 0, 9, 2, 3, 0, 7, 0, 1, 1, 16, 0, 0x2C, 0x01, 5, 1, 16, 0, 0xF8, 0xFF}));
        break;
      case 'H': EXPECT_EQ(data, (Bytes{2, 0, 0, 1, 1, 0, 0, 1, 14, 0})); break;
      // The length 16 is spelled out because the text holds NULs: 9 bytes for the first string, 6
      // for the second, 1 for the closing empty one. The + 2 skips the count word.
      case 'S': EXPECT_EQ(std::string(data.begin() + 2, data.end()), std::string("Fill=177\0_rA=x\0\0", 16)); break;
      case 'G': EXPECT_TRUE(data == Bytes(16, 0xAB) || data == Bytes(17, 0xCD)); break;
      case 'X': EXPECT_EQ(data, (Bytes{1, 2})); break;
    }
    // A break inside the switch leaves only the switch, so the loop needs this one. It must come
    // before the step, which would read a length word that PZ lacks.
    if (letter == 'Z') break;
  }
  EXPECT_EQ(tags, "INTLHSGGXZ");
}

TEST(DbWriteText, CodesLines) {
  const std::vector<std::string> words = {"index", "Topic", "the"};
  // A run count is one byte, so 300 signs split into 255 + 45. Words match only as whole words,
  // and 03 takes in just one space, which leaves the second space of "the  end" as a plain byte.
  // Four FFh bytes cost 3 as a run but 8 when escaped.
  struct Case {
    std::string text;
    Bytes coded;
  } cases[] = {
      {"", {0}},
      {"-----", {0x01, 5, '-', 0}},
      {"---", {'-', '-', '-', 0}},  // three are cheaper as they stand
      {std::string(300, '='), {0x01, 255, '=', 0x01, 45, '=', 0}},
      {"index", {0x02, 1, 0}},
      {"index x", {0x03, 1, 'x', 0}},
      {"Index", {0x04, 1, 0}},
      {"Index of", {0x05, 1, 'o', 'f', 0}},
      {"Topic", {0x02, 2, 0}},        // stored with its capital
      {"topic", {'t', 'o', 'p', 'i', 'c', 0}},  // no code lowers an initial
      {"reindex indexes", {'r', 'e', 'i', 'n', 'd', 'e', 'x', ' ', 'i', 'n', 'd', 'e', 'x', 'e', 's', 0}},
      {"(index)", {'(', 0x02, 1, ')', 0}},
      {"the  end", {0x03, 3, ' ', 'e', 'n', 'd', 0}},
      {"\x01\x02\x03\x04\x05\xFF\xFE", {0xFF, 1, 0xFF, 2, 0xFF, 3, 0xFF, 4, 0xFF, 5, 0xFF, 0xFF, 0xFE, 0}},
      {"\xFF\xFF\xFF\xFF", {0x01, 4, 0xFF, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(encode(c.text, words), c.coded) << c.text;
}

TEST(DbWriteText, EveryLineExpandsBackExactly) {
  // The fixed seed gives the same lines on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  const std::vector<std::string> words = {"alpha", "beta", "g", "xy"};
  // Mixes letters and capital initials of the words with spaces and the code bytes, so that
  // near-words, capital forms and escapes turn up by chance.
  const std::string alphabet = std::string("abglphxyABGX  -\x01\x02\x03\x04\x05\xFF\x80", 21);
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    int n = static_cast<int>(rng() % 40);
    for (int k = 0; k < n; ++k) {
      // Whole words go in without regard to their neighbours, so they may stand alone or be glued
      // to letters. The runs in the next branch reach 299 signs, past what a single run code can
      // count.
      if (rng() % 5 == 0) text += words[rng() % words.size()];
      else if (rng() % 9 == 0) text.append(rng() % 300, alphabet[rng() % alphabet.size()]);
      else text += alphabet[rng() % alphabet.size()];
    }
    Bytes coded = encode(text, words);
    std::size_t at = 0;
    ASSERT_EQ(expand(coded, at, words), text);
    // The closing 0 must be the last byte: nothing may follow it.
    EXPECT_EQ(at, coded.size());
  }
}

TEST(DbWriteText, ChoosesWordsByTheBytesTheySave) {
  // "index" once saves 3 bytes but costs 6 in the dictionary; four times
  // (with spaces: 4 each) it pays. Capital forms count with the lower one.
  std::vector<std::string_view> once = {"Index"};
  EXPECT_TRUE(dbwChooseWords(once).empty());
  std::vector<std::string_view> texts = {"Index index of", "index Index", "zz zz zz zz zz zz zz"};
  std::vector<std::string> chosen = dbwChooseWords(texts);
  // "index" is used four times: three uses with a space save 4 bytes each and the last saves 3, so
  // 15 - 6 leaves 9. "zz" leaves 3 and must rank behind it.
  ASSERT_FALSE(chosen.empty());
  EXPECT_EQ(chosen[0], "index");
  // "zz" saves one byte per use (with its space) against 3 bytes of cost: 6 - 3 > 0.
  EXPECT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[1], "zz");
  // Never more than the limit, best first.
  std::vector<std::string> many;
  // Each word would pay for itself: "word0" with its space saves 4 bytes in each of three uses, 12
  // against a cost of 6. So only the limit can cut the 400 down.
  for (int i = 0; i < 400; ++i) many.push_back("word" + std::to_string(i) + " ");
  std::string repeated;
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < 400; ++i) repeated += many[i];
  std::vector<std::string_view> big = {repeated};
  // Coded text names a word by one byte counted from 1, which leaves room for 255.
  EXPECT_EQ(dbwChooseWords(big).size(), 255u);
  EXPECT_EQ(dbwChooseWords(big, 10).size(), 10u);
}

TEST(DbWriteHuff, TwoBytesMakeTheOneNodeTree) {
  std::array<std::uint64_t, 256> freq{};
  freq[0x41] = 2;
  freq[0x42] = 2;
  DbwHuffman h = dbwHuffBuild(freq);
  // Two leaf words, 8041h and 8042h, low byte first; no inner word is needed.
  EXPECT_EQ(h.tree, (Bytes{0x41, 0x80, 0x42, 0x80}));
  Bytes out;
  dbwHuffEncode(h, Bytes{0x41, 0x42, 0x42, 0x41}, out);
  EXPECT_EQ(out, (Bytes{4, 0, 0x60}));  // bits 0110, then zero fill
}

TEST(DbWriteHuff, TreeWalkGivesTheRecordBack) {
  std::mt19937 rng(11);
  struct Case {
    const char* name;
    int symbols;
    double skew;
  } cases[] = {{"one byte", 1, 1}, {"uniform", 256, 1}, {"text-like", 90, 1.3}, {"very skewed", 40, 3}};
  for (const Case& c : cases) {
    Bytes record;
    std::array<std::uint64_t, 256> freq{};
    for (int i = 0; i < 20000; ++i) {
      double u = std::uniform_real_distribution<double>(0, 1)(rng);
      // A skew above 1 pushes the draws towards the low values: with 40 symbols and skew 3, u =
      // 0.5 gives 0.125 * 40 = 5, so half of the bytes lie below 5.
      int s = static_cast<int>(std::pow(u, c.skew) * c.symbols);
      record.push_back(static_cast<std::uint8_t>(s % 256));
    }
    for (auto b : record) ++freq[b];
    DbwHuffman h = dbwHuffBuild(freq);
    // Every inner word points a whole node ahead, inside the tree.
    for (std::size_t at = 0; at < h.tree.size(); at += 2) {
      unsigned w = get16(h.tree, at);
      if (w & 0x8000) continue;
      std::size_t node = at - at % 4;
      // Since each inner word leads strictly forward, treeWalk cannot go round in circles.
      EXPECT_GT(at + w, node) << c.name;
      EXPECT_EQ((at + w) % 4, 0u) << c.name;
      EXPECT_LT(at + w, h.tree.size()) << c.name;
    }
    Bytes stored;
    dbwHuffEncode(h, record, stored);
    EXPECT_EQ(treeWalk(h.tree, stored), record) << c.name;
    if (c.symbols == 1) {
      // A lone symbol still takes one bit each: 20000 bits are 2500 bytes, plus the length word.
      EXPECT_EQ(stored.size(), 2 + 20000 / 8u);
    }
  }
}

TEST(DbWriteHuff, CodesStayWithinTheLengthLimit) {
  // Fibonacci counts give the deepest possible tree.
  std::array<std::uint64_t, 256> freq{};
  // Each count is about the sum of all smaller ones, so an unlimited tree would grow by one level
  // per symbol, to 59 levels for 60 symbols.
  std::uint64_t a = 1, b = 1;
  for (int i = 0; i < 60; ++i) {
    freq[i] = a;
    std::uint64_t c = a + b;
    a = b;
    b = c;
  }
  DbwHuffman h = dbwHuffBuild(freq);
  Bytes record;
  for (int i = 0; i < 60; ++i) {
    // A length of 0 would leave a counted symbol without a code.
    EXPECT_GE(h.bits[i], 1);
    EXPECT_LE(h.bits[i], dbwHuffMaxBits);
    // Each symbol goes in once, whatever its count, so even the rarest ones, with the longest
    // codes, are decoded.
    record.push_back(static_cast<std::uint8_t>(i));
  }
  Bytes stored;
  dbwHuffEncode(h, record, stored);
  EXPECT_EQ(treeWalk(h.tree, stored), record);
}

TEST(DbWriteHeap, NeedIsTheSmallestSizeThatFitsEveryPage) {
  std::mt19937 rng(3);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::uint32_t> tables;
    for (int i = rng() % 6; i > 0; --i) tables.push_back(rng() % 300);
    std::vector<DbwPageLoad> pages;
    bool compressed = rng() % 2;
    for (int i = 1 + rng() % 5; i > 0; --i) {
      DbwPageLoad p;
      p.recordBytes = 4 + rng() % 3000;
      // 2 bytes of length word plus 40 to 109 percent of the record: 1000 bytes become 402 to
      // 1092. Coding may thus make a page larger, and the heap need has to cover that too.
      p.storedBytes = compressed ? 2 + p.recordBytes * (40 + rng() % 70) / 100 : p.recordBytes;
      p.compressed = compressed;
      p.titleBytes = rng() % 3 ? 1 + rng() % 133 : 0;
      p.lineCount = rng() % 100;
      pages.push_back(p);
    }
    std::uint32_t floor = 383 + 4 * (rng() % 10);
    std::uint32_t need = dbwHeapSize(tables, 128, pages, floor);
    ASSERT_GE(need, floor);
    for (const DbwPageLoad& p : pages) ASSERT_TRUE(dbwHeapFits(tables, 128, p, need)) << round;
    // At the floor itself a smaller size might do as well, so the test for one byte less makes
    // sense only above it.
    if (need > floor) {
      bool someFails = false;
      // One page that fails is enough, since the heap must serve them all.
      for (const DbwPageLoad& p : pages) someFails |= !dbwHeapFits(tables, 128, p, need - 1);
      EXPECT_TRUE(someFails) << round;
    }
  }
}

TEST(DbWriteHeap, SkipsSizesWhereTheDecodeBufferFallsShort) {
  // A compressed page of 1000 stored bytes: with a free heap of 1000..1032
  // after its buffer the decoder asks for 1032 bytes and fails.
  DbwPageLoad big{2000, 1000, true, 0, 0};
  DbwPageLoad small{100, 60, true, 0, 0};
  std::uint32_t need = dbwHeapSize({}, 128, {big, small}, 383);
  EXPECT_TRUE(dbwHeapFits({}, 128, big, need));
  EXPECT_TRUE(dbwHeapFits({}, 128, small, need));
  // The big page alone needs only 128 free bytes (refilled buffer).
  std::uint32_t bigAlone = dbwHeapSize({}, 128, {big}, 383);
  EXPECT_TRUE(dbwHeapFits({}, 128, big, bigAlone));
  EXPECT_FALSE(dbwHeapFits({}, 128, big, bigAlone - 1));
  // Fitting is not monotonic: a larger heap can fail where a smaller one fits. `bigAlone`
  // corresponds to 128 free bytes, so the bad range runs from bigAlone + 872 to bigAlone + 903.
  for (std::uint32_t h = bigAlone; h < bigAlone + 2000; ++h) {
    std::uint32_t free = h - bigAlone + 128;
    if (free >= 1000 && free < 1032) {
      EXPECT_FALSE(dbwHeapFits({}, 128, big, h)) << h;
    }
  }
}

TEST(DbWrite, RefusesWhatTheFormatCannotHold) {
  // Builds a fresh valid model for each case, so that the one change applied is the only reason
  // for a refusal.
  auto base = [] {
    DbwDatabase db;
    db.name = "x";
    DbwPage p;
    p.lines = {"one", "two"};
    db.pages = {p};
    return db;
  };
  struct Case {
    const char* what;
    void (*change)(DbwDatabase&);
    int code;
  } cases[] = {
      {"name of 41", [](DbwDatabase& d) { d.name = std::string(41, 'n'); }, dbwBadModel},
      {"title of 133", [](DbwDatabase& d) { d.pages[0].title = std::string(133, 't'); }, dbwBadModel},
      {"NUL in a line", [](DbwDatabase& d) { d.pages[0].lines[1] = std::string("a\0b", 3); }, dbwBadModel},
      {"link past the text", [](DbwDatabase& d) { d.pages[0].links = {{2, 0, 1, 0, 0}}; }, dbwBadModel},
      {"link column 256", [](DbwDatabase& d) { d.pages[0].links = {{0, 256, 1, 0, 0}}; }, dbwBadModel},
      {"link target 40000", [](DbwDatabase& d) { d.pages[0].links = {{0, 0, 1, 40000, 0}}; }, dbwBadModel},
      {"highlight kind 8", [](DbwDatabase& d) { d.pages[0].highlights = {{0, 0, 1, 8}}; }, dbwBadModel},
      {"ten pictures", [](DbwDatabase& d) { d.pages[0].pictures.assign(10, Bytes(16)); }, dbwBadModel},
      {"short picture", [](DbwDatabase& d) { d.pages[0].pictures = {Bytes(15)}; }, dbwBadModel},
      {"topic to no page", [](DbwDatabase& d) { d.topics = {{-8, 1}}; }, dbwBadModel},
      {"key with =", [](DbwDatabase& d) { d.settings = {{"a=b", "c"}}; }, dbwBadModel},
      {"empty key", [](DbwDatabase& d) { d.pages[0].values = {{"", "c"}}; }, dbwBadModel},
      {"256 words", [](DbwDatabase& d) { d.options.words.assign(256, "w"); }, dbwBadModel},
      {"record of 70000",
       [](DbwDatabase& d) {
         // With a dictionary the repeated word would shrink to a few bytes. Without it the text is
         // 700 * (98 + 1) = 69300 bytes, more than a 16-bit length can state.
         d.options.dictionary = false;
         d.pages[0].lines.assign(700, "abcdefghij abcdefghij abcdefghij abcdefghij abcdefghij abcdefghij "
                                      "abcdefghij abcdefghij abcdefghij");
       },
       dbwTooLarge},
  };
  for (const Case& c : cases) {
    DbwDatabase db = base();
    c.change(db);
    // Starts with a byte in it, so the check for empty output shows that dbwBuild cleared it.
    Bytes out{1};
    DbwError err;
    EXPECT_EQ(dbwBuild(db, out, err), c.code) << c.what;
    EXPECT_EQ(err.code, c.code) << c.what;
    EXPECT_FALSE(err.message.empty()) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }
}

TEST(DbWrite, HeapNeedAbove65500IsAClearError) {
  DbwDatabase db;
  db.name = "big";
  db.options.dictionary = false;
  DbwPage p;
  std::mt19937 rng(5);
  for (int i = 0; i < 500; ++i) {  // 500 lines of 128 letters: a 64,5 KB record
    std::string line;
    // Random letters make runs rare, so the coded lines stay close to 128 bytes plus their closing
    // 0.
    for (int k = 0; k < 128; ++k) line += static_cast<char>('a' + rng() % 26);
    p.lines.push_back(line);
  }
  db.pages = {p};
  Bytes out;
  DbwError err;
  DbwStats over;
  // The statistics are filled in on this failure too, so a caller can report how far over the
  // limit the database is.
  EXPECT_EQ(dbwBuild(db, out, err, &over), dbwHeapTooLarge);
  EXPECT_NE(err.message.find("65,500"), std::string::npos) << err.message;
  EXPECT_TRUE(out.empty());
  // What it would need, beyond what any heap holds, and its largest record.
  EXPECT_GT(over.heapNeed, 500u * 129);
  EXPECT_GT(over.largestRecord, 500u * 128);
  EXPECT_LT(over.largestRecord, over.heapNeed);
  EXPECT_EQ(over.largestPage, 0u);
  // Fewer lines fit, and the need says so.
  db.pages[0].lines.resize(400);
  DbwStats stats;
  ASSERT_EQ(dbwBuild(db, out, err, &stats), dbwOk) << err.message;
  EXPECT_GT(stats.heapNeed, 400u * 129);
  EXPECT_LE(stats.heapNeed, 65500u);
  // FI's data starts at 16, behind magic, FV and its own tag and length: page count at 16, size A
  // at 18, size B at 20.
  EXPECT_EQ(get16(out, 18) + get16(out, 20) + 383u, stats.heapNeed);  // FI size A + size B
}

TEST(DbWrite, CompressedRecordsDecodeWithTheStoredTree) {
  DbwDatabase db = exampleDatabase();
  db.options.compress = true;
  // The second page starts as a copy of the first and then gets its own text, with repeated words
  // and a run.
  db.pages.push_back(db.pages[0]);
  db.pages[1].lines = {"Second page with more text, more text, more text.", "---------"};
  db.pages[1].title = "Two";
  Bytes out;
  DbwError err;
  DbwStats stats;
  ASSERT_EQ(dbwBuild(db, out, err, &stats), dbwOk) << err.message;
  Bytes tree;
  std::size_t at = 6;
  // Looks for FC on the way to FZ. The tree begins 6 bytes into the chunk, behind the tag, the
  // length word and one more word.
  for (; out[at + 1] != 'Z'; at += 4 + get16(out, at + 2))
    if (out[at + 1] == 'C') tree.assign(out.begin() + at + 6, out.begin() + at + 4 + get16(out, at + 2));
  ASSERT_FALSE(tree.empty());
  EXPECT_EQ(get16(out, 26) & 0x0008, 0x0008u);  // FI flags: compressed
  // Both records come back as the uncompressed writer writes them.
  DbwDatabase plain = db;
  // Only this option differs, so the plain records are what the decoded ones must equal.
  plain.options.compress = false;
  Bytes plainOut;
  DbwStats plainStats;
  ASSERT_EQ(dbwBuild(plain, plainOut, err, &plainStats), dbwOk);
  for (int i = 0; i < 2; ++i) {
    std::size_t from = stats.pageOffsets[i];
    // No table entry gives the end of a record: it runs to the start of the next one, or to the
    // end of the file for the last.
    std::size_t to = i == 0 ? stats.pageOffsets[1] : out.size();
    Bytes stored(out.begin() + from, out.begin() + to);
    std::size_t pfrom = plainStats.pageOffsets[i];
    std::size_t pto = i == 0 ? plainStats.pageOffsets[1] : plainOut.size();
    EXPECT_EQ(treeWalk(tree, stored), Bytes(plainOut.begin() + pfrom, plainOut.begin() + pto)) << i;
  }
}

}  // namespace
