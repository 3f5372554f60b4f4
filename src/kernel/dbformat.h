// Constants of the hypertext database file: magic, chunk tags, flag bits and
// the byte codes of coded lines. Shared by the reading kernel and the writer.
#pragma once

#include <cstdint>

namespace dbfmt {

// File start: the four magic bytes, then two bytes that readers skip.
inline constexpr std::uint8_t magic[4] = {0x59, 0x71, 0x4B, 0x21};  // "YqK!"
inline constexpr unsigned magicSize = 4;
inline constexpr unsigned headerStart = 6;  // first header chunk

// Header chunks: 'F' followed by a letter. All but FZ carry a word length.
inline constexpr std::uint8_t headerTag = 'F';
inline constexpr std::uint8_t chunkTree = 'C';      // FC decode tree
inline constexpr std::uint8_t chunkPages = 'D';     // FD page table
inline constexpr std::uint8_t chunkInfo = 'I';      // FI 12 bytes
inline constexpr std::uint8_t chunkName = 'N';      // FN display name
inline constexpr std::uint8_t chunkTopics = 'R';    // FR topic map
inline constexpr std::uint8_t chunkSettings = 'S';  // FS key=value block
inline constexpr std::uint8_t chunkVersion = 'V';   // FV version word
inline constexpr std::uint8_t chunkWords = 'W';     // FW word dictionary
inline constexpr std::uint8_t chunkEnd = 'Z';       // FZ end of header

inline constexpr std::uint16_t infoSize = 12;        // FI length
inline constexpr std::uint16_t version = 0x3030;     // FV word, "00"
inline constexpr std::uint16_t infoCompressed = 0x0008;  // FI flags bit 3

// Heap need = heapNeedBase + size A + size B + 4 * dictionary count; a file
// is usable only when that sum is at most heapNeedMax.
inline constexpr std::uint32_t heapNeedBase = 383;
inline constexpr std::uint32_t heapNeedMax = 65500;

inline constexpr unsigned nameMax = 40;  // FN characters (NUL not counted)

// Page records: "PA", then page chunks 'P' + letter + word length + data,
// closed by PZ (no length).
inline constexpr std::uint8_t pageTag = 'P';
inline constexpr std::uint8_t pageStart = 'A';     // PA record start
inline constexpr std::uint8_t pagePicture = 'G';   // PG picture
inline constexpr std::uint8_t pageHighlights = 'H';// PH highlight entries
inline constexpr std::uint8_t pageInfo = 'I';      // PI five words
inline constexpr std::uint8_t pageLinks = 'L';     // PL link entries
inline constexpr std::uint8_t pageTitle = 'N';     // PN coded title
inline constexpr std::uint8_t pageValues = 'S';    // PS key=value strings
inline constexpr std::uint8_t pageText = 'T';      // PT coded lines
inline constexpr std::uint8_t pageEnd = 'Z';       // PZ end of record

inline constexpr std::uint16_t pageInfoSize = 10;   // PI: five words
inline constexpr unsigned linkEntrySize = 6;        // column, length, line*8+kind, target
inline constexpr unsigned highlightEntrySize = 4;   // first four bytes of a link entry
inline constexpr unsigned pictureHeaderWords = 8;   // PG header
inline constexpr unsigned maxPictures = 9;          // pictures kept per page
inline constexpr unsigned maxDictWords = 255;

// Decode tree (FC): nodes of two words (bit 0, bit 1). A word with the top
// bit set is a leaf whose low byte is the decoded byte; any other word is the
// forward distance in bytes from that word to the child node.
inline constexpr std::uint16_t treeLeaf = 0x8000;

// Codes inside coded lines.
inline constexpr std::uint8_t codeEnd = 0x00;        // end of line
inline constexpr std::uint8_t codeRun = 0x01;        // n, c: c repeated n times
inline constexpr std::uint8_t codeWord = 0x02;       // w: word w
inline constexpr std::uint8_t codeWordSpace = 0x03;  // w: word w and a space
inline constexpr std::uint8_t codeCap = 0x04;        // w: word w, capital initial
inline constexpr std::uint8_t codeCapSpace = 0x05;   // w: as 0x04, then a space
inline constexpr std::uint8_t codeEscape = 0xFF;     // c: c itself

}  // namespace dbfmt
