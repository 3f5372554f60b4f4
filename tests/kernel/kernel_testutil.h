// Helpers of the kernel tests: a small byte builder for hand-made database
// files (well-formed or deliberately broken), temporary files, and a Kernel
// of its own for every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kernel/db.h"
#include "kernel/dbwrite.h"
#include "support/scratch_dir.h"
#include "kernel/kernel.h"

namespace ktest {

using Bytes = std::vector<std::uint8_t>;

struct B {
  Bytes v;
  B& u8(unsigned x) { v.push_back(static_cast<std::uint8_t>(x)); return *this; }
  B& u16(unsigned x) { u8(x & 0xFF); return u8((x >> 8) & 0xFF); }
  B& u32(std::uint32_t x) { u16(x & 0xFFFF); return u16(x >> 16); }
  B& str(std::string_view s) { v.insert(v.end(), s.begin(), s.end()); return *this; }
  B& strz(std::string_view s) { str(s); return u8(0); }
  B& raw(const Bytes& b) { v.insert(v.end(), b.begin(), b.end()); return *this; }
  B& raw(std::initializer_list<int> b) { for (int x : b) u8(static_cast<unsigned>(x)); return *this; }
  // A chunk: tag, word length, data.
  B& chunk(char a, char b, const Bytes& data) {
    u8(static_cast<unsigned>(a)).u8(static_cast<unsigned>(b)).u16(static_cast<unsigned>(data.size()));
    return raw(data);
  }
  operator Bytes() const { return v; }
};

inline Bytes fv(unsigned version = 0x3030) { return B().chunk('F', 'V', B().u16(version)); }
inline Bytes fi(unsigned pages, unsigned a = 0, unsigned b = 0, unsigned flags = 0) {
  return B().chunk('F', 'I', B().u16(pages).u16(a).u16(b).u16(0).u16(0).u16(flags));
}
inline Bytes fw(const std::vector<std::string>& words) {
  B d;
  d.u16(static_cast<unsigned>(words.size()));
  for (const auto& w : words) d.strz(w);
  return B().chunk('F', 'W', d);
}
inline Bytes fn(std::string_view name) { return B().chunk('F', 'N', B().strz(name)); }
inline Bytes fr(const std::vector<std::pair<int, int>>& map) {
  B d;
  d.u16(static_cast<unsigned>(map.size()));
  for (auto [t, p] : map) d.u16(static_cast<unsigned>(t) & 0xFFFF).u16(static_cast<unsigned>(p));
  return B().chunk('F', 'R', d);
}
// A key=value chunk (FS or PS): the count, the strings, the closing empty one.
inline Bytes valueChunk(char tag, const std::vector<std::string>& strings) {
  B d;
  d.u16(static_cast<unsigned>(strings.size()));
  for (const auto& s : strings) d.strz(s);
  d.u8(0);
  return B().chunk(tag, 'S', d);
}
inline Bytes fs(const std::vector<std::string>& strings) { return valueChunk('F', strings); }
inline Bytes fz() { return B().u8('F').u8('Z'); }

// Page chunks.
inline Bytes pi(unsigned lines, std::uint32_t flags = 0, unsigned w0 = 0) {
  return B().chunk('P', 'I', B().u16(w0).u16(0).u16(lines).u32(flags));
}
inline Bytes pt(const Bytes& codedLines) { return B().chunk('P', 'T', codedLines); }
inline Bytes pn(const Bytes& codedTitle) { return B().chunk('P', 'N', codedTitle); }
struct Entry {
  int line, column, length, kind, target;
};
// PL (entries with their target) or PH (the first four bytes only).
inline Bytes entryChunk(char letter, const std::vector<Entry>& entries, bool withTarget) {
  B d;
  d.u16(static_cast<unsigned>(entries.size()));
  for (const auto& e : entries) {
    d.u8(e.column).u8(e.length).u16(e.line * 8 + e.kind);
    if (withTarget) d.u16(static_cast<unsigned>(e.target) & 0xFFFF);
  }
  return B().chunk('P', letter, d);
}
inline Bytes pl(const std::vector<Entry>& links) { return entryChunk('L', links, true); }
inline Bytes ph(const std::vector<Entry>& hs) { return entryChunk('H', hs, false); }
inline Bytes ps(const std::vector<std::string>& strings) { return valueChunk('P', strings); }
// Lines of plain text, each NUL-terminated (no codes in them).
inline Bytes lines(const std::vector<std::string>& ls) {
  B d;
  for (const auto& l : ls) d.strz(l);
  return d;
}
// "PA", the chunks, "PZ".
inline Bytes record(const std::vector<Bytes>& chunks) {
  B r;
  r.str("PA");
  for (const auto& c : chunks) r.raw(c);
  return r.str("PZ");
}

// A whole file: magic, the header chunks, an FD chunk for the pages (unless
// withTable is false), FZ, then the page records.
inline Bytes file(const std::vector<Bytes>& header, const std::vector<Bytes>& pages,
                  bool withTable = true) {
  B f;
  f.raw({0x59, 0x71, 0x4B, 0x21, 0, 0});
  for (const auto& c : header) f.raw(c);
  if (withTable) {
    std::uint32_t at = static_cast<std::uint32_t>(f.v.size() + 6 + 4 * pages.size() + 2);
    B d;
    d.u16(static_cast<unsigned>(pages.size()));
    for (const auto& p : pages) {
      d.u32(at);
      at += static_cast<std::uint32_t>(p.size());
    }
    f.chunk('F', 'D', d);
  }
  f.raw(fz());
  for (const auto& p : pages) f.raw(p);
  return f;
}

// The usual header of a database with `pages` uncompressed pages.
inline std::vector<Bytes> header(unsigned pages, const std::vector<std::string>& words = {"index"}) {
  return {fv(), fi(pages), fw(words), fn("Demo")};
}

// The 96-byte example database.
inline Bytes exampleDb() {
  return B().raw({0x59, 0x71, 0x4B, 0x21, 0x00, 0x00, 0x46, 0x56, 0x02, 0x00, 0x30, 0x30,
                  0x46, 0x49, 0x0C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x00, 0x00, 0x00, 0x00, 0x46, 0x44, 0x06, 0x00, 0x01, 0x00, 0x47, 0x00,
                  0x00, 0x00, 0x46, 0x52, 0x06, 0x00, 0x01, 0x00, 0xF8, 0xFF, 0x00, 0x00,
                  0x46, 0x57, 0x08, 0x00, 0x01, 0x00, 0x69, 0x6E, 0x64, 0x65, 0x78, 0x00,
                  0x46, 0x4E, 0x05, 0x00, 0x44, 0x65, 0x6D, 0x6F, 0x00, 0x46, 0x5A, 0x50,
                  0x41, 0x50, 0x49, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
                  0x00, 0x00, 0x00, 0x50, 0x54, 0x03, 0x00, 0x04, 0x01, 0x00, 0x50, 0x5A});
}

// A temporary directory, removed with the object.
using TempDir = tsupport::ScratchDir;

// Every test has a fresh Kernel of its own, `k`.
class KernelTest : public ::testing::Test {
 protected:
  // Writes the bytes and opens them with a heap of `heapSize` bytes.
  int openBytes(const Bytes& bytes, std::size_t heapSize = 65535) {
    path_ = tmp_.write("db" + std::to_string(++files_) + ".tmb", bytes);
    heap_.assign(heapSize, 0xEE);
    return dbOpen(k, path_.c_str(), heap_);
  }
  // Builds the database with the writer and opens it (heap 0: the heap need).
  int openDb(const DbwDatabase& db, std::size_t heapSize = 65535, DbwStats* stats = nullptr) {
    DbwStats local;
    DbwStats& st = stats ? *stats : local;
    const Bytes bytes = build(db, &st);
    if (bytes.empty()) return -1;
    return openBytes(bytes, heapSize ? heapSize : st.heapNeed);
  }
  static Bytes build(const DbwDatabase& db, DbwStats* stats = nullptr) {
    Bytes out;
    DbwError err;
    EXPECT_EQ(dbwBuild(db, out, err, stats), dbwOk) << err.message;
    return out;
  }
  TempDir tmp_;
  std::string path_;
  std::vector<std::uint8_t> heap_;
  int files_ = 0;
  Kernel k;  // last, so that it closes its file before the rest goes
};

}  // namespace ktest
