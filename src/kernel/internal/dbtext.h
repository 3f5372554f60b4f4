// Private text helpers of the kernel.
#pragma once

#include <cstddef>
#include <cstdint>

struct KernelState;

// Expands the coded line source[0..size) into out (at most max - 1
// characters, then a NUL); *chars is the number of characters written (a
// character may itself be a 0 byte, from an escape). Returns the source bytes
// of the line with its NUL, or size when no NUL ends it. max = 0 leaves out
// empty and returns 0. Dictionary words come from the open database of k.
std::size_t expandCoded(const KernelState& k, const std::uint8_t* source, std::size_t size,
                        char* out, std::size_t max, std::size_t* chars);

// How many whole (NUL-terminated) coded lines source[0..size) holds, counting
// no further than `want`.
std::uint32_t countLines(const std::uint8_t* source, std::size_t size, std::uint32_t want);

// Fills k.words from the dictionary of the database being opened.
void kIndexWords(KernelState& k);

// The dictionary word w of the open database, or nullptr (no database, w = 0
// or w above the dictionary's count).
const char* dictWord(const KernelState& k, unsigned w);

// Expands line n of the current page into out (as expandCoded); false, with
// out empty, when the line does not exist.
bool dbExpandPageLine(KernelState& k, int n, char* out, std::size_t max, std::size_t* chars);

// lineOffset on the kernel's state.
std::uint16_t kLineOffset(KernelState& k, int n);
