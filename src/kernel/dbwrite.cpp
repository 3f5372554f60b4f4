#include "kernel/dbwrite.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <type_traits>

#include "kernel/dbformat.h"
#include "kernel/dbwrite_heap.h"
#include "kernel/dbwrite_huff.h"
#include "kernel/dbwrite_text.h"
#include "kernel/dbwrite_tune.h"

namespace {

constexpr std::uint32_t wordMax = 0xFFFF;
constexpr unsigned titleMax = 132;      // characters the loader keeps of a title
constexpr unsigned maxPages = dbwMaxPages;  // page table length fits a word
constexpr int maxLine = 0x1FFF;         // line * 8 + kind fits a word

void putWord(std::vector<std::uint8_t>& out, std::uint32_t w) {
  out.push_back(static_cast<std::uint8_t>(w & 0xFF));
  out.push_back(static_cast<std::uint8_t>((w >> 8) & 0xFF));
}

void putLong(std::vector<std::uint8_t>& out, std::uint32_t v) {
  putWord(out, v & 0xFFFF);
  putWord(out, v >> 16);
}

int fail(DbwError& err, int code, std::string message) {
  err.code = code;
  err.message = std::move(message);
  return code;
}

bool hasNul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

std::string pageName(std::size_t i) { return "page " + std::to_string(i); }

// Checks one key=value list entry; empty result when it is sound.
std::string checkKeyValue(const DbwKeyValue& kv) {
  if (kv.key.empty()) return "a key is empty";
  if (kv.key.find('=') != std::string::npos) return "key \"" + kv.key + "\" holds '='";
  if (hasNul(kv.key) || hasNul(kv.value)) return "key \"" + kv.key + "\" holds a NUL byte";
  return {};
}

// The strings of a key=value list, closed by an empty string.
std::vector<std::uint8_t> keyValueBlock(const std::vector<DbwKeyValue>& list) {
  std::vector<std::uint8_t> out;
  for (const DbwKeyValue& kv : list) {
    out.insert(out.end(), kv.key.begin(), kv.key.end());
    out.push_back('=');
    out.insert(out.end(), kv.value.begin(), kv.value.end());
    out.push_back(0);
  }
  out.push_back(0);
  return out;
}

template <typename Mark>
std::string checkMark(const Mark& m, std::size_t lineCount, const char* what, std::size_t index) {
  std::string name = std::string(what) + " " + std::to_string(index);
  if (m.line < 0 || m.line > maxLine) return name + ": line out of range";
  if (static_cast<std::size_t>(m.line) >= lineCount)
    return name + " lies on line " + std::to_string(m.line) + ", the page has " +
           std::to_string(lineCount) + " lines";
  if (m.column < 0 || m.column > 255) return name + ": column outside 0..255";
  if (m.length < 0 || m.length > 255) return name + ": length outside 0..255";
  if (m.kind < 0 || m.kind > 7) return name + ": kind outside 0..7";
  return {};
}

int checkModel(const DbwDatabase& db, DbwError& err) {
  if (db.name.size() > dbfmt::nameMax || hasNul(db.name))
    return fail(err, dbwBadModel, "the name must be at most 40 characters without NUL bytes");
  if (db.pages.size() > maxPages)
    return fail(err, dbwTooLarge, "at most " + std::to_string(maxPages) + " pages fit the page table");
  for (const DbwKeyValue& kv : db.settings)
    if (std::string why = checkKeyValue(kv); !why.empty())
      return fail(err, dbwBadModel, "settings: " + why);
  for (const DbwTopic& t : db.topics) {
    if (t.topic < -32768 || t.topic > 32767)
      return fail(err, dbwBadModel, "topic " + std::to_string(t.topic) + " does not fit a word");
    if (t.page < 0 || static_cast<std::size_t>(t.page) >= db.pages.size())
      return fail(err, dbwBadModel,
                  "topic " + std::to_string(t.topic) + " maps to missing page " + std::to_string(t.page));
  }
  if (db.options.words.size() > dbfmt::maxDictWords)
    return fail(err, dbwBadModel, "the dictionary holds at most 255 words");
  for (const std::string& w : db.options.words)
    if (w.empty() || hasNul(w))
      return fail(err, dbwBadModel, "a dictionary word is empty or holds a NUL byte");
  for (std::size_t i = 0; i < db.pages.size(); ++i) {
    const DbwPage& p = db.pages[i];
    std::string at = pageName(i) + ": ";
    if (p.title.size() > titleMax || hasNul(p.title))
      return fail(err, dbwBadModel, at + "the title must be at most 132 characters without NUL bytes");
    if (p.lines.size() > wordMax) return fail(err, dbwTooLarge, at + "more than 65535 lines");
    for (std::size_t l = 0; l < p.lines.size(); ++l)
      if (hasNul(p.lines[l]))
        return fail(err, dbwBadModel, at + "line " + std::to_string(l) + " holds a NUL byte");
    for (std::size_t k = 0; k < p.links.size(); ++k) {
      const DbwLink& l = p.links[k];
      if (std::string why = checkMark(l, p.lines.size(), "link", k); !why.empty())
        return fail(err, dbwBadModel, at + why);
      if (l.target < -32768 || l.target > 32767)
        return fail(err, dbwBadModel, at + "link " + std::to_string(k) + ": target does not fit a word");
    }
    for (std::size_t k = 0; k < p.highlights.size(); ++k)
      if (std::string why = checkMark(p.highlights[k], p.lines.size(), "highlight", k); !why.empty())
        return fail(err, dbwBadModel, at + why);
    for (const DbwKeyValue& kv : p.values)
      if (std::string why = checkKeyValue(kv); !why.empty()) return fail(err, dbwBadModel, at + why);
    if (p.pictures.size() > dbfmt::maxPictures)
      return fail(err, dbwBadModel, at + "at most 9 pictures a page");
    for (const auto& pic : p.pictures)
      if (pic.size() < dbfmt::pictureHeaderWords * 2)
        return fail(err, dbwBadModel, at + "a picture record is shorter than its 16-byte header");
    for (const DbwRawChunk& c : p.extraChunks)
      if (c.letter < 'A' || c.letter > 'Z')
        return fail(err, dbwBadModel, at + "a raw chunk's letter is not A..Z");
  }
  return dbwOk;
}

// Appends a page chunk; false when its data does not fit a word length.
bool putChunk(std::vector<std::uint8_t>& out, std::uint8_t letter, std::span<const std::uint8_t> data) {
  if (data.size() > wordMax) return false;
  out.push_back(dbfmt::pageTag);
  out.push_back(letter);
  putWord(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return true;
}

template <typename Mark>
std::vector<const Mark*> sortedMarks(const std::vector<Mark>& marks) {
  std::vector<const Mark*> sorted;
  for (const Mark& m : marks) sorted.push_back(&m);
  std::stable_sort(sorted.begin(), sorted.end(), [](const Mark* a, const Mark* b) {
    return a->line != b->line ? a->line < b->line : a->column < b->column;
  });
  return sorted;
}

// The data of a link or highlight chunk: the count, then the entries sorted
// by place (column, length, line * 8 + kind, and a link's target).
template <typename Mark>
std::vector<std::uint8_t> markData(const std::vector<Mark>& marks) {
  std::vector<std::uint8_t> data;
  putWord(data, static_cast<std::uint32_t>(marks.size()));
  for (const Mark* m : sortedMarks(marks)) {
    data.push_back(static_cast<std::uint8_t>(m->column));
    data.push_back(static_cast<std::uint8_t>(m->length));
    putWord(data, static_cast<std::uint32_t>(m->line * 8 + m->kind));
    if constexpr (std::is_same_v<Mark, DbwLink>) putWord(data, static_cast<std::uint16_t>(m->target));
  }
  return data;
}

// Appends the coded form of one line (title or text) and its NUL.
using LineCoder = std::function<void(std::string_view, std::vector<std::uint8_t>&)>;

// The decoded page record of page `index`.
int encodePage(const DbwPage& p, std::size_t index, const LineCoder& code,
               std::vector<std::uint8_t>& rec, DbwError& err) {
  std::string at = pageName(index) + ": ";
  rec = {dbfmt::pageTag, dbfmt::pageStart};
  std::vector<std::uint8_t> data;
  putWord(data, p.w0);
  putWord(data, static_cast<std::uint32_t>(index));
  putWord(data, static_cast<std::uint32_t>(p.lines.size()));
  putLong(data, p.flags);
  putChunk(rec, dbfmt::pageInfo, data);

  if (!p.title.empty()) {
    data.clear();
    code(p.title, data);
    putChunk(rec, dbfmt::pageTitle, data);
  }
  if (!p.lines.empty()) {
    data.clear();
    for (const std::string& line : p.lines) code(line, data);
    if (!putChunk(rec, dbfmt::pageText, data))
      return fail(err, dbwTooLarge, at + "the coded text passes 65535 bytes");
  }
  if (!p.links.empty() && !putChunk(rec, dbfmt::pageLinks, markData(p.links)))
    return fail(err, dbwTooLarge, at + "too many links");
  if (!p.highlights.empty() && !putChunk(rec, dbfmt::pageHighlights, markData(p.highlights)))
    return fail(err, dbwTooLarge, at + "too many highlights");
  if (!p.values.empty()) {
    data.clear();
    putWord(data, static_cast<std::uint32_t>(p.values.size()));
    std::vector<std::uint8_t> block = keyValueBlock(p.values);
    data.insert(data.end(), block.begin(), block.end());
    if (!putChunk(rec, dbfmt::pageValues, data))
      return fail(err, dbwTooLarge, at + "the value list passes 65535 bytes");
  }
  for (const auto& pic : p.pictures)
    if (!putChunk(rec, dbfmt::pagePicture, pic))
      return fail(err, dbwTooLarge, at + "a picture record passes 65535 bytes");
  for (const DbwRawChunk& c : p.extraChunks)
    if (!putChunk(rec, static_cast<std::uint8_t>(c.letter), c.data))
      return fail(err, dbwTooLarge, at + "a raw chunk passes 65535 bytes");
  rec.push_back(dbfmt::pageTag);
  rec.push_back(dbfmt::pageEnd);
  if (rec.size() > wordMax)
    return fail(err, dbwTooLarge, at + "the page record passes 65535 bytes (" +
                                      std::to_string(rec.size()) + ")");
  return dbwOk;
}

// A header chunk with a word length: tag, L, data.
std::vector<std::uint8_t> headerChunk(std::uint8_t letter, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> out{dbfmt::headerTag, letter};
  putWord(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// Expanded length of a title: the plain text is what the coding expands to.
std::uint32_t titleHeapBytes(const DbwPage& p) {
  return p.title.empty() ? 0 : static_cast<std::uint32_t>(p.title.size()) + 1;
}

std::string effectiveOrder(const std::string& order) {
  const std::string all = "VIDRSWCN";
  std::string result;
  for (char c : order)
    if (all.find(c) != std::string::npos && result.find(c) == std::string::npos) result += c;
  for (char c : all)
    if (result.find(c) == std::string::npos) result += c;
  return result;
}

using Bytes = std::vector<std::uint8_t>;

// What the steps of dbwBuild hand on to each other, in the order they fill it.
struct Build {
  DbwDictionary dict;
  // With a tuned dictionary: the coder that codes each line at its cheapest
  // under `bits` (otherwise lines are coded word by word with `dict`).
  std::optional<DbwCoder> coder;
  DbwBits bits{};
  std::vector<Bytes> records;  // page records, decoded
  DbwHuffman huff;             // compression only
  std::vector<Bytes> stored;   // compression only: the records as stored
  // Header chunks other than FV, FI and FD (whose contents come last); empty
  // when the chunk is not written.
  Bytes chunkC, chunkN, chunkR, chunkS, chunkW;
  std::string order;                 // header chunk letters in file order
  std::uint64_t headerSize = 0;      // magic to FZ
  std::vector<std::uint32_t> tables;  // heap taken by dbOpen, in file order
  std::vector<std::uint32_t> offsets;  // file offset of each page record
  std::uint64_t fileSize = 0;
  std::uint64_t recordBytes = 0, storedBytes = 0;
  std::uint32_t need = 0, sizeA = 0, sizeB = 0;

  // The page records as they stand in the file.
  const std::vector<Bytes>& body(const DbwOptions& opt) const {
    return opt.compress ? stored : records;
  }
};

// The dictionary: the words the options name (coded word by word), else,
// when the options ask for one, the entries tuned to every title and line
// by the bits they save in the records as stored.
void chooseDictionary(const DbwDatabase& db, Build& b) {
  const DbwOptions& opt = db.options;
  if (!opt.words.empty() || !opt.dictionary) {
    b.dict = dbwMakeDictionary(opt.words);
    return;
  }
  DbwTuneInput in;
  in.huffman = opt.compress;
  for (const DbwPage& p : db.pages) {
    in.texts.push_back(p.title);
    for (const std::string& l : p.lines) in.texts.push_back(l);
    // The record's bytes outside its lines: its chunks with the lines left out.
    std::vector<std::uint8_t> rest;
    DbwError ignored;
    encodePage(p, 0, [](std::string_view, std::vector<std::uint8_t>&) {}, rest, ignored);
    for (std::uint8_t byte : rest) ++in.otherCounts[byte];
  }
  DbwTuneResult tuned = dbwTuneDictionary(in);
  b.dict = dbwMakeDictionary(tuned.words);
  b.coder.emplace(std::move(tuned.words));
  b.bits = tuned.bits;
}

// Every page record, decoded; with compression also as stored, coded with
// one tree made from the byte counts of all records.
int encodeRecords(const DbwDatabase& db, Build& b, DbwError& err) {
  b.records.resize(db.pages.size());
  LineCoder code = [&](std::string_view text, std::vector<std::uint8_t>& out) {
    if (b.coder) b.coder->encode(text, b.bits, out);
    else dbwEncodeLine(text, b.dict, out);
  };
  for (std::size_t i = 0; i < db.pages.size(); ++i)
    if (int rc = encodePage(db.pages[i], i, code, b.records[i], err)) return rc;
  if (db.options.compress) {
    std::array<std::uint64_t, 256> freq{};
    for (const auto& r : b.records)
      for (std::uint8_t byte : r) ++freq[byte];
    b.huff = dbwHuffBuild(freq);
    b.stored.resize(b.records.size());
    for (std::size_t i = 0; i < b.records.size(); ++i) dbwHuffEncode(b.huff, b.records[i], b.stored[i]);
  }
  return dbwOk;
}

// The header chunks FC, FN, FR, FS and FW, each checked against the word
// length it must fit.
int makeHeaderChunks(const DbwDatabase& db, Build& b, DbwError& err) {
  Bytes data;
  if (db.options.compress) {
    putWord(data, b.huff.nodeCount);
    data.insert(data.end(), b.huff.tree.begin(), b.huff.tree.end());
    b.chunkC = headerChunk(dbfmt::chunkTree, data);
  }
  data.assign(db.name.begin(), db.name.end());
  data.push_back(0);
  b.chunkN = headerChunk(dbfmt::chunkName, data);
  if (!db.topics.empty()) {
    if (db.topics.size() > (wordMax - 2) / 4)
      return fail(err, dbwTooLarge, "the topic map passes 65535 bytes");
    data.clear();
    putWord(data, static_cast<std::uint32_t>(db.topics.size()));
    for (const DbwTopic& t : db.topics) {
      putWord(data, static_cast<std::uint16_t>(t.topic));
      putWord(data, static_cast<std::uint32_t>(t.page));
    }
    b.chunkR = headerChunk(dbfmt::chunkTopics, data);
  }
  if (!db.settings.empty()) {
    data.clear();
    putWord(data, static_cast<std::uint32_t>(db.settings.size()));
    Bytes block = keyValueBlock(db.settings);
    data.insert(data.end(), block.begin(), block.end());
    if (data.size() > wordMax) return fail(err, dbwTooLarge, "the settings block passes 65535 bytes");
    b.chunkS = headerChunk(dbfmt::chunkSettings, data);
  }
  data.clear();
  putWord(data, static_cast<std::uint32_t>(b.dict.words.size()));
  for (const std::string& w : b.dict.words) {
    data.insert(data.end(), w.begin(), w.end());
    data.push_back(0);
  }
  if (data.size() > wordMax) return fail(err, dbwTooLarge, "the dictionary passes 65535 bytes");
  b.chunkW = headerChunk(dbfmt::chunkWords, data);
  if (b.chunkC.size() > wordMax + 4) return fail(err, dbwTooLarge, "the decode tree passes 65535 bytes");
  return dbwOk;
}

// The header's size and, in file order, the heap blocks dbOpen takes for
// its chunks.
void layOutHeader(const DbwDatabase& db, Build& b) {
  const std::uint32_t pageCount = static_cast<std::uint32_t>(db.pages.size());
  const std::uint32_t sizeV = 6, sizeI = 4 + dbfmt::infoSize, sizeD = 6 + 4 * pageCount;
  b.order = effectiveOrder(db.options.headerOrder);
  b.headerSize = dbfmt::headerStart + 2;  // magic, reserved bytes, FZ
  // A count-and-block chunk (when written): its block, L - 2, in the heap.
  auto addBlock = [&](const Bytes& chunk) {
    if (chunk.empty()) return;
    b.headerSize += chunk.size();
    b.tables.push_back(static_cast<std::uint32_t>(chunk.size()) - 6);
  };
  for (char c : b.order) {
    switch (c) {
      case 'V': b.headerSize += sizeV; break;
      case 'I': b.headerSize += sizeI; break;
      case 'D': b.headerSize += sizeD; b.tables.push_back(4 * pageCount + 4); break;
      case 'N': b.headerSize += b.chunkN.size(); b.tables.push_back(static_cast<std::uint32_t>(b.chunkN.size()) - 4 + 1); break;
      case 'R': addBlock(b.chunkR); break;
      case 'S': addBlock(b.chunkS); break;
      case 'C': addBlock(b.chunkC); break;
      case 'W':
        addBlock(b.chunkW);  // and the table of its words
        b.tables.push_back(2 * (static_cast<std::uint32_t>(b.dict.words.size()) + 1));
        break;
    }
  }
}

// The page records follow the header: their offsets and the file's size.
int placePages(const DbwDatabase& db, Build& b, DbwError& err) {
  const auto& body = b.body(db.options);
  std::uint64_t pos = b.headerSize;
  for (std::size_t i = 0; i < body.size(); ++i) {
    b.offsets.push_back(static_cast<std::uint32_t>(pos));
    pos += body[i].size();
    b.recordBytes += b.records[i].size();
    b.storedBytes += body[i].size();
  }
  if (pos > 0xFFFFFFFFull) return fail(err, dbwTooLarge, "the file passes 4 GiB");
  b.fileSize = pos;
  return dbwOk;
}

// The heap need, and the two sizes of FI that make it: size A covers the
// header tables as far as it can, size B the rest.
int computeHeapNeed(const DbwDatabase& db, Build& b, DbwError& err) {
  const DbwOptions& opt = db.options;
  const auto& body = b.body(opt);
  std::vector<DbwPageLoad> loads;
  std::size_t largest = 0;
  for (std::size_t i = 0; i < db.pages.size(); ++i) {
    DbwPageLoad l;
    l.recordBytes = static_cast<std::uint32_t>(b.records[i].size());
    l.storedBytes = static_cast<std::uint32_t>(body[i].size());
    l.compressed = opt.compress;
    l.titleBytes = titleHeapBytes(db.pages[i]);
    l.lineCount = static_cast<std::uint32_t>(db.pages[i].lines.size());
    loads.push_back(l);
    if (b.records[i].size() > b.records[largest].size()) largest = i;
  }
  const std::uint32_t floorNeed = dbfmt::heapNeedBase + 4 * static_cast<std::uint32_t>(b.dict.words.size());
  const std::uint32_t need = dbwHeapSize(b.tables, opt.pathRoom, loads, floorNeed);
  if (need == 0 || need > dbfmt::heapNeedMax) {
    // What it would need, for the statistics of a build that failed so.
    b.need = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(dbwHeapSizeUnbounded(b.tables, opt.pathRoom, loads, floorNeed), 0xFFFFFFFFu));
    std::string what = need ? std::to_string(need) + " bytes" : "more than 65535 bytes";
    std::string page = db.pages.empty() ? std::string()
                                        : " (largest page: " + std::to_string(largest) + ", " +
                                              std::to_string(b.records[largest].size()) + " bytes)";
    return fail(err, dbwHeapTooLarge,
                "the heap need of " + what + " passes 65,500 bytes" + page);
  }
  std::uint32_t tableBytes = 0;
  for (std::uint32_t n : b.tables) tableBytes += n;
  const std::uint32_t extra = need - floorNeed;
  b.need = need;
  b.sizeA = std::min(extra, tableBytes);
  b.sizeB = extra - b.sizeA;
  return dbwOk;
}

// The bytes of the file: magic, header chunks in their order, FZ, records.
void emitFile(const DbwDatabase& db, const Build& b, Bytes& out) {
  const DbwOptions& opt = db.options;
  const std::uint32_t pageCount = static_cast<std::uint32_t>(db.pages.size());
  out.reserve(static_cast<std::size_t>(b.fileSize));
  out.insert(out.end(), dbfmt::magic, dbfmt::magic + dbfmt::magicSize);
  out.push_back(opt.reserved[0]);
  out.push_back(opt.reserved[1]);
  for (char c : b.order) {
    switch (c) {
      case 'V':
        out.push_back(dbfmt::headerTag);
        out.push_back(dbfmt::chunkVersion);
        putWord(out, 2);
        putWord(out, dbfmt::version);
        break;
      case 'I':
        out.push_back(dbfmt::headerTag);
        out.push_back(dbfmt::chunkInfo);
        putWord(out, dbfmt::infoSize);
        putWord(out, pageCount);
        putWord(out, b.sizeA);
        putWord(out, b.sizeB);
        putWord(out, 0);
        putWord(out, 0);
        putWord(out, opt.compress ? dbfmt::infoCompressed : 0);
        break;
      case 'D':
        out.push_back(dbfmt::headerTag);
        out.push_back(dbfmt::chunkPages);
        putWord(out, 2 + 4 * pageCount);
        putWord(out, pageCount);
        for (std::uint32_t o : b.offsets) putLong(out, o);
        break;
      case 'N': out.insert(out.end(), b.chunkN.begin(), b.chunkN.end()); break;
      case 'R': out.insert(out.end(), b.chunkR.begin(), b.chunkR.end()); break;
      case 'S': out.insert(out.end(), b.chunkS.begin(), b.chunkS.end()); break;
      case 'C': out.insert(out.end(), b.chunkC.begin(), b.chunkC.end()); break;
      case 'W': out.insert(out.end(), b.chunkW.begin(), b.chunkW.end()); break;
    }
  }
  out.push_back(dbfmt::headerTag);
  out.push_back(dbfmt::chunkEnd);
  for (const auto& r : b.body(opt)) out.insert(out.end(), r.begin(), r.end());
}

void fillStats(const Build& b, DbwStats& stats) {
  stats.heapNeed = b.need;
  stats.sizeA = static_cast<std::uint16_t>(b.sizeA);
  stats.sizeB = static_cast<std::uint16_t>(b.sizeB);
  stats.words = b.dict.words;
  stats.recordBytes = static_cast<std::uint32_t>(b.recordBytes);
  stats.storedBytes = static_cast<std::uint32_t>(b.storedBytes);
  stats.pageOffsets = b.offsets;
  for (std::size_t i = 0; i < b.records.size(); ++i)
    if (b.records[i].size() > stats.largestRecord) {
      stats.largestRecord = static_cast<std::uint32_t>(b.records[i].size());
      stats.largestPage = static_cast<std::uint32_t>(i);
    }
}

}  // namespace

// The steps in order; each one that can fail returns its code with `err`
// filled, and nothing reaches `out` before all of them succeeded.
int dbwBuild(const DbwDatabase& db, std::vector<std::uint8_t>& out, DbwError& err, DbwStats* stats) {
  out.clear();
  err = {};
  if (int rc = checkModel(db, err)) return rc;
  Build b;
  chooseDictionary(db, b);
  if (int rc = encodeRecords(db, b, err)) return rc;
  if (int rc = makeHeaderChunks(db, b, err)) return rc;
  layOutHeader(db, b);
  if (int rc = placePages(db, b, err)) return rc;
  if (int rc = computeHeapNeed(db, b, err)) {
    // Too large for the heap: what it would need and its largest record,
    // so that the maker can lay it out smaller by as much.
    if (stats && rc == dbwHeapTooLarge) fillStats(b, *stats);
    return rc;
  }
  emitFile(db, b, out);
  if (stats) fillStats(b, *stats);
  return dbwOk;
}
