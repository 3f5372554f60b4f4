// The man page named on the command line, in the forms man itself takes:
// "--man NAME", "--man=NAME", "--man SECTION NAME", "--man -s SECTION NAME",
// "--man 'NAME(SECTION)'" and a file name such as "passwd.5.gz". The page
// is passed on as NAME or NAME(SECTION), which the importer looks up.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Whether a word reads as a man section: a digit and at most three letters
// or digits after it ("5", "3p", "1ssl"), or "n" or "l" alone.
bool startIsManSection(const std::string& word);

// Reads the man page of the "--man" (or "--man=...") word at words[*i];
// *i is left on the last word it took. False, with *error set, when no page
// is named.
bool startReadManPage(const std::vector<std::string>& words, std::size_t* i, std::string* page,
                      std::string* error);

// A page written as a man page's file name that names no file here
// ("passwd.5.gz", "ls.1"): NAME(SECTION); any other text as it is.
std::string startManPageOfFileName(const std::string& page);

// The section of a page written NAME(SECTION), and the name alone; the
// section is "" for a plain name.
std::string startManSectionOf(const std::string& page, std::string* name);

// The width a man page is formatted for: MANWIDTH when it holds a number of
// 20 to 132, else the width the screen gives (fallback).
int startManWidthFrom(const std::string& manWidth, int fallback);
