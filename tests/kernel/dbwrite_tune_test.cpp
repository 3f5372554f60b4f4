// The writer's cheapest line coding and dictionary tuning, checked with a
// small expander of the test's own and against the word-by-word coder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kernel/dbwrite.h"
#include "kernel/dbwrite_text.h"
#include "kernel/dbwrite_tune.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Expands one coded line the way the format defines it; `at` moves past its NUL.
std::string expand(const Bytes& coded, std::size_t& at, const std::vector<std::string>& words) {
  std::string out;
  for (;;) {
    const std::uint8_t c = coded.at(at++);
    if (c == 0) return out;
    if (c == 0x01) {
      const std::uint8_t n = coded.at(at++);
      out.append(n, static_cast<char>(coded.at(at++)));
    } else if (c >= 0x02 && c <= 0x05) {
      // Numbers start at 1. The entry is copied, so changing its initial leaves the dictionary as
      // it is.
      std::string w = words.at(coded.at(at++) - 1u);
      if (c >= 0x04) w[0] = static_cast<char>(w[0] - 0x20);
      // The entry's bytes go out as they stand. An entry may itself hold values such as 0x01, and
      // these are not expanded again.
      out += w;
      if (c == 0x03 || c == 0x05) out += ' ';
    } else if (c == 0xFF) {
      out += static_cast<char>(coded.at(at++));
    } else {
      out += static_cast<char>(c);
    }
  }
}

// Serves as the cost table in which the cheapest coding is the shortest one; the size comparison
// with the word-by-word coder below relies on that.
DbwBits flatBits() { return dbwBitsFromCounts({}, true); }

Bytes encode(const DbwCoder& coder, const std::string& text, const DbwBits& bits) {
  Bytes out;
  // The counts and uses are optional and left out here.
  coder.encode(text, bits, out);
  return out;
}

TEST(DbWriteTune, CodesTheCheapestWay) {
  DbwBits cheapX = flatBits();
  // The entry "xx" is in the dictionary for this case, but its code needs two bytes at the normal
  // price, while two plain x cost 2 together.
  cheapX['x'] = 1;  // two plain x cost less than any word code
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::string text;
    DbwBits bits;
    // Entries match anywhere, so "reindex" uses "index", which the word-by-word coder would not
    // do. For "the end", taking the first match "the" with its space would give six bytes with the
    // NUL; the longer entry gives three.
    Bytes coded;
  } cases[] = {
      {"a word inside a word", {"index"}, "reindex", flatBits(), {'r', 'e', 0x02, 1, 0}},
      {"a phrase and its space", {"of the"}, "of the end", flatBits(), {0x03, 1, 'e', 'n', 'd', 0}},
      {"the longer entry", {"the", "the end"}, "the end", flatBits(), {0x02, 2, 0}},
      {"two entries side by side", {"abc", "def"}, "abcdef", flatBits(), {0x02, 1, 0x02, 2, 0}},
      {"a capital initial", {"ab"}, "Ab Ab", flatBits(), {0x05, 1, 0x04, 1, 0}},
      {"no capital for a capital word", {"Ab"}, "ab", flatBits(), {'a', 'b', 0}},
      {"a run", {}, "-------", flatBits(), {0x01, 7, '-', 0}},
      {"a run longer than 255", {}, std::string(300, '='), flatBits(), {0x01, 255, '=', 0x01, 45, '=', 0}},
      {"an indentation entry", {"        "}, "        x", flatBits(), {0x02, 1, 'x', 0}},
      {"escapes", {}, "\x01\x05\xFF", flatBits(), {0xFF, 1, 0xFF, 5, 0xFF, 0xFF, 0}},
      {"an entry holding code bytes", {"\x01\x02z"}, "\x01\x02z", flatBits(), {0x02, 1, 0}},
      {"cheap bytes stay plain", {"xx"}, "xx", cheapX, {'x', 'x', 0}},
      {"empty line", {"ab"}, "", flatBits(), {0}},
  };
  for (const Case& c : cases) {
    const DbwCoder coder(c.words);
    EXPECT_EQ(encode(coder, c.text, c.bits), c.coded) << c.what;
  }
}

// Random lines over a vocabulary that the dictionary partly covers, with
// capitals, code bytes, runs and phrases.
std::string randomText(std::mt19937& rng) {
  // The pick below draws a number under 16, so the list must keep at least 16 pieces. Pieces join
  // without separators and can form new matches across their borders.
  static const char* pieces[] = {"the", "The", "theme", "of the", "alpha", "Alpha", "beta ", "  ",
                                 "\x01", "\x02\x03", "\xFF", "\x80", "-", "x", "zz", " "};
  std::string text;
  const int n = static_cast<int>(rng() % 30);
  for (int k = 0; k < n; ++k) {
    // Picks '=', a space or 'x' and repeats it up to 299 times, which crosses the limit of 255 for
    // one run code.
    if (rng() % 10 == 0) text.append(rng() % 300, "= x"[rng() % 3]);
    else text += pieces[rng() % 16];
  }
  return text;
}

TEST(DbWriteTune, EveryLineExpandsBackAndIsNeverCostlierThanWordByWord) {
  // Alphanumeric words: the word-by-word coder can use them too, so its
  // coding is one of those the cheapest coding is chosen from.
  const std::vector<std::string> words = {"the", "theme", "alpha", "beta", "zz", "x"};
  const DbwCoder coder(words);
  const DbwDictionary dict = dbwMakeDictionary(words);
  // The entries overlap and one is a single letter, so many lines can be coded in several ways.
  // Two entries are code bytes, which compete with the escapes.
  const std::vector<std::string> phrases = {"of the", "the", "  ", "\x01", "\xFF", "alpha beta", "e"};
  const DbwCoder phraseCoder(phrases);
  DbwBits skewed{};
  // Costs range from 2 to 14: byte 1 costs 2 + 7 = 9, byte 2 costs 2 + 14 % 13 = 3. Fewest bytes
  // and lowest cost are then no longer the same thing.
  for (int b = 0; b < 256; ++b) skewed[b] = 2.0f + static_cast<float>((b * 7) % 13);
  std::mt19937 rng(11);
  for (int i = 0; i < 1500; ++i) {
    const std::string text = randomText(rng);
    Bytes cheapest = encode(coder, text, flatBits());
    Bytes wordByWord;
    dbwEncodeLine(text, dict, wordByWord);
    EXPECT_LE(cheapest.size(), wordByWord.size()) << text;
    std::size_t at = 0;
    ASSERT_EQ(expand(cheapest, at, words), text);
    EXPECT_EQ(at, cheapest.size());

    // Under uneven costs and with phrases: still exact, and the counts and
    // uses it reports are those of what it wrote.
    std::array<std::uint64_t, 256> counts{};
    // One slot per entry, so the vector is as long as the dictionary. Slots count from 0, the
    // numbers in the coded text from 1.
    std::vector<std::uint32_t> uses(phrases.size(), 0);
    Bytes coded;
    phraseCoder.encode(text, skewed, coded, &counts, &uses);
    at = 0;
    ASSERT_EQ(expand(coded, at, phrases), text);
    std::array<std::uint64_t, 256> seen{};
    std::uint32_t wordCodes = 0;
    // Every byte written counts here, including run lengths, entry numbers and the closing NUL.
    for (std::size_t k = 0; k < coded.size(); ++k) ++seen[coded[k]];
    // A plain search for 0x02 to 0x05 would miscount: in FF 02 the second byte is text, and in 01
    // 03 '=' the 3 is a run length. The walk skips operands and stops before the closing NUL.
    for (std::size_t k = 0; k + 1 < coded.size();) {  // walk the codes to count the word codes
      const std::uint8_t c = coded[k];
      if (c == 0x01) k += 3;
      else if (c == 0xFF) k += 2;
      else if (c >= 0x02 && c <= 0x05) ++wordCodes, k += 2;
      else ++k;
    }
    EXPECT_EQ(counts, seen);
    std::uint32_t total = 0;
    for (std::uint32_t u : uses) total += u;
    // Compares the sum over all entries with the word codes found in the output.
    EXPECT_EQ(total, wordCodes);
  }
}

// A small manual-like text: sentences that repeat phrases, indented menus.
std::vector<std::string> corpus() {
  // The fixed seed gives the same text on each call, so both databases of the size comparison
  // start from equal pages.
  std::mt19937 rng(5);
  static const char* nouns[] = {"file", "option", "command", "pattern", "buffer", "window", "line", "page"};
  static const char* verbs[] = {"reads", "writes", "shows", "names", "prints", "finds"};
  std::vector<std::string> lines;
  for (int i = 0; i < 900; ++i) {
    std::string l;
    // The three sentence forms repeat stretches that cross word borders, such as " the contents of
    // the ", as well as long indents. A dictionary of whole words cannot store these as one entry.
    switch (rng() % 3) {
      case 0:
        l = std::string("The ") + nouns[rng() % 8] + " " + verbs[rng() % 6] + " the contents of the " +
            nouns[rng() % 8] + ".";
        break;
      case 1:
        l = std::string("* ") + nouns[rng() % 8] + "::                 " + "How to use the " + nouns[rng() % 8] + ".";
        break;
      default:
        l = std::string("     If the ") + nouns[rng() % 8] + " is not given, the " + nouns[rng() % 8] +
            " of the current " + nouns[rng() % 8] + " is used.";
        break;
    }
    lines.push_back(l);
  }
  return lines;
}

DbwDatabase corpusDatabase() {
  DbwDatabase db;
  db.name = "Tuning";
  const std::vector<std::string> lines = corpus();
  // 900 lines in steps of 60 give 15 pages. The std::min keeps the last page inside the text if
  // the number of lines is changed.
  for (std::size_t at = 0; at < lines.size(); at += 60) {
    DbwPage p;
    p.title = "Part " + std::to_string(at / 60 + 1);
    p.lines.assign(lines.begin() + static_cast<std::ptrdiff_t>(at),
                   lines.begin() + static_cast<std::ptrdiff_t>(std::min(at + 60, lines.size())));
    db.pages.push_back(p);
  }
  db.topics = {{-8, 0}};
  db.options.compress = true;
  return db;
}

TEST(DbWriteTune, TunedDictionaryStoresSmallerThanWholeWords) {
  // This one gets no words of its own, so the build chooses the entries, and st.words shows which.
  DbwDatabase tuned = corpusDatabase();
  DbwDatabase byWords = corpusDatabase();
  std::vector<std::string_view> texts;
  for (const DbwPage& p : byWords.pages) {
    // The views point into byWords.pages, which must not change until dbwChooseWords has returned
    // its own strings.
    texts.push_back(p.title);
    for (const std::string& l : p.lines) texts.push_back(l);
  }
  byWords.options.words = dbwChooseWords(texts);
  ASSERT_FALSE(byWords.options.words.empty());
  for (bool compress : {true, false}) {
    SCOPED_TRACE(compress ? "compressed" : "plain");
    tuned.options.compress = byWords.options.compress = compress;
    Bytes a, b;
    DbwError err;
    DbwStats st, sw;
    ASSERT_EQ(dbwBuild(tuned, a, err, &st), dbwOk) << err.message;
    ASSERT_EQ(dbwBuild(byWords, b, err, &sw), dbwOk) << err.message;
    // Whole files are compared, so the bytes that the dictionary itself takes up count against its
    // savings.
    EXPECT_LT(a.size(), b.size());
    // Entries beyond single words: at least one phrase holds a space.
    EXPECT_TRUE(std::any_of(st.words.begin(), st.words.end(),
                            [](const std::string& w) { return w.find(' ') != std::string::npos; }));
  }
}

TEST(DbWriteTune, TheMostUsedEntriesTakeTheNumbersOfTheMostFrequentBytes) {
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::vector<double> uses;
    std::array<std::uint64_t, 4> counts;  // of the bytes 0..3
    // In the first case b is used most and byte 1 is the most frequent, so b gets number 1. Next c
    // takes 3 and a takes 2, which gives b, a, c. In the last case byte 3 is frequent, but two
    // entries have only the numbers 1 and 2, so b takes 2.
    std::vector<std::string> numbered;
  } cases[] = {
      {"pairs by rank", {"a", "b", "c"}, {10, 30, 20}, {0, 100, 5, 50}, {"b", "a", "c"}},
      {"already in place", {"a", "b", "c"}, {30, 20, 10}, {0, 100, 50, 5}, {"a", "b", "c"}},
      {"ties keep the order", {"a", "b"}, {1, 1}, {0, 0, 0, 0}, {"a", "b"}},
      {"only numbers up to N", {"a", "b"}, {5, 9}, {0, 1, 2, 1000}, {"a", "b"}},
  };
  for (const Case& c : cases) {
    std::array<std::uint64_t, 256> counts{};
    // Only bytes 0 to 3 get a count; the rest stay at zero.
    std::copy(c.counts.begin(), c.counts.end(), counts.begin());
    // An entry's number is itself a byte in the coded text. Sharing values that are already
    // frequent concentrates the counts, which lets Huffman codes be shorter.
    EXPECT_EQ(dbwNumberWords(c.words, c.uses, counts), c.numbered) << c.what;
  }
}

}  // namespace
