/*
 * Codes plain text lines into shorter coded lines and picks the dictionary words that shorten them
 * most. dbwChooseWords ranks words by net saving, dbwMakeDictionary gives the list its one-byte
 * numbers, and dbwEncodeLine looks words up by them. Both the chooser and the coder walk a text
 * once from left to right and try a run first, then a whole word, then a single byte. The two
 * walks must keep the same rules, or the savings counted would not be those the coder achieves.
 */
#include "kernel/dbwrite_text.h"

#include <algorithm>

#include "kernel/dbformat.h"
#include "text/str.h"

namespace {

bool isUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }

// A run code pays off from four equal characters on.
constexpr std::size_t minRun = 4;
// The run length is written as one byte, so 300 equal characters become runs of 255 and 45.
constexpr std::size_t maxRun = 255;

// Needs i < text.size(); the result is then at least 1.
std::size_t runLength(std::string_view text, std::size_t i) {
  std::size_t j = i + 1;
  while (j < text.size() && text[j] == text[i] && j - i < maxRun) ++j;
  return j - i;
}

std::size_t wordEnd(std::string_view text, std::size_t i) {
  std::size_t j = i;
  while (j < text.size() && strIsWordChar(static_cast<unsigned char>(text[j]))) ++j;
  return j;
}

// Plain bytes with these values would read as codes. The byte of a run goes out without an escape,
// since its place after the length marks it.
bool needsEscape(unsigned char c) {
  return (c >= dbfmt::codeRun && c <= dbfmt::codeCapSpace) || c == dbfmt::codeEscape;
}

// The dictionary form of a word: its initial lowered when it is a capital.
std::string lowerInitial(std::string_view word) {
  std::string key(word);
  if (!key.empty() && isUpper(static_cast<unsigned char>(key[0]))) key[0] = static_cast<char>(key[0] + 0x20);
  return key;
}

}  // namespace

DbwDictionary dbwMakeDictionary(const std::vector<std::string>& words) {
  DbwDictionary dict;
  for (const std::string& w : words) {
    if (dict.words.size() >= dbfmt::maxDictWords) break;
    dict.words.push_back(w);
    // The word is already pushed, so the size is its 1-based number. A duplicate leaves the first
    // number in the map but still takes up a place in the list.
    dict.number.emplace(w, static_cast<std::uint8_t>(dict.words.size()));
  }
  return dict;
}

std::vector<std::string> dbwChooseWords(const std::vector<std::string_view>& texts,
                                        unsigned maxWords) {
  std::unordered_map<std::string, long> saving;
  for (std::string_view text : texts) {
    std::size_t i = 0;
    while (i < text.size()) {
      // Mirror the coder: a run is taken before a word, and a word only
      // where one begins.
      if (runLength(text, i) >= minRun) {
        i += runLength(text, i);
        continue;
      }
      // The rest of a word after a run is no word start: in "zzzzip" the "ip" is passed over.
      bool atStart = i == 0 || !strIsWordChar(static_cast<unsigned char>(text[i - 1]));
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (!atStart || !strIsWordChar(c)) {
        ++i;
        continue;
      }
      std::size_t end = wordEnd(text, i);
      std::size_t n = end - i;
      bool space = end < text.size() && text[end] == ' ';
      if (n >= 2) saving[lowerInitial(text.substr(i, n))] += static_cast<long>(n) - 2 + (space ? 1 : 0);
      i = end + (space ? 1 : 0);
    }
  }
  std::vector<std::pair<long, std::string>> ranked;
  for (auto& [word, saved] : saving) {
    // "the" used five times before a space saves 5 * 2 = 10 and costs 4, net 6; with two such uses
    // the net is 0 and it is dropped.
    long net = saved - static_cast<long>(word.size()) - 1;
    if (net > 0) ranked.emplace_back(net, word);
  }
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    // Ties go by spelling, because the map's order is unspecified and would otherwise decide the
    // result.
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  std::vector<std::string> words;
  for (auto& [net, word] : ranked) {
    if (words.size() >= maxWords || words.size() >= dbfmt::maxDictWords) break;
    words.push_back(word);
  }
  return words;
}

void dbwEncodeLine(std::string_view text, const DbwDictionary& dict,
                   std::vector<std::uint8_t>& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t run = runLength(text, i);
    if (run >= minRun) {
      out.push_back(dbfmt::codeRun);
      out.push_back(static_cast<std::uint8_t>(run));
      out.push_back(c);
      i += run;
      continue;
    }
    bool atStart = i == 0 || !strIsWordChar(static_cast<unsigned char>(text[i - 1]));
    if (atStart && strIsWordChar(c) && !dict.words.empty()) {
      std::size_t end = wordEnd(text, i);
      std::string_view word = text.substr(i, end - i);
      std::uint8_t code = 0;
      std::uint8_t number = 0;
      // The exact spelling wins, so an entry stored with its capital takes the plain word code;
      // the lowered form is tried only after that.
      if (auto it = dict.number.find(std::string(word)); it != dict.number.end()) {
        code = dbfmt::codeWord;
        number = it->second;
      } else if (isUpper(c)) {
        if (auto lit = dict.number.find(lowerInitial(word)); lit != dict.number.end()) {
          code = dbfmt::codeCap;
          number = lit->second;
        }
      }
      if (code != 0) {
        bool space = end < text.size() && text[end] == ' ';
        // Relies on each code's with-space form being numbered one above it.
        out.push_back(space ? static_cast<std::uint8_t>(code + 1) : code);
        out.push_back(number);
        i = end + (space ? 1 : 0);
        continue;
      }
    }
    if (needsEscape(c)) out.push_back(dbfmt::codeEscape);
    out.push_back(c);
    ++i;
  }
  // Written for an empty text too, which becomes this one byte.
  out.push_back(dbfmt::codeEnd);
}
