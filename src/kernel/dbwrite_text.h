// Text coding of the database writer: choosing the word dictionary and
// coding plain lines into coded lines (runs, dictionary words, escapes).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The dictionary as the coder uses it: word k (1-based) is words[k - 1].
struct DbwDictionary {
  std::vector<std::string> words;
  std::unordered_map<std::string, std::uint8_t> number;  // word -> k
};

// Builds the lookup of an explicit word list (at most 255 words; duplicates
// keep their first number).
DbwDictionary dbwMakeDictionary(const std::vector<std::string>& words);

// Chooses up to `maxWords` words for `texts` by the file bytes they save:
// every use of a word of length n saves n - 2 bytes (n - 1 when the word code
// also takes the following space), and the word costs n + 1 bytes in the
// dictionary. Only words with a positive net saving are taken, best first.
// A word with a capital initial is counted under its lower-case form, which
// the capital codes serve.
std::vector<std::string> dbwChooseWords(const std::vector<std::string_view>& texts,
                                        unsigned maxWords = 255);

// Appends the coded form of `text` (no NUL bytes in it) and its closing NUL.
// The coded line expands to exactly `text`.
void dbwEncodeLine(std::string_view text, const DbwDictionary& dict,
                   std::vector<std::uint8_t>& out);
