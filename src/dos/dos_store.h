// An embedded SQL store file (SQLite): opening one, running fixed
// statements, and queries whose values are always bound, never written into
// the statement's text. The one place that opens a store file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct DosStore;  // an open store file
struct DosStoreClose {
  void operator()(DosStore* store) const;
};
using DosStorePtr = std::unique_ptr<DosStore, DosStoreClose>;

// Opens the store file at path; with create, makes it when it is missing
// (readable and writable by its owner only, as the folder it lies in should
// be). Null and *why (when given) on failure; nothing is made then.
DosStorePtr dosStoreOpen(const char* path, bool create, std::string* why = nullptr);

// Runs statements of the program's own text (no outside values in it).
// 0, or -1 and *why.
int dosStoreExec(DosStore& store, const char* sql, std::string* why = nullptr);

// The store's own check of its pages and indexes: 0 when it finds nothing
// wrong, else -1 and *why.
int dosStoreCheck(DosStore& store, std::string* why = nullptr);

// One prepared statement; the values of its '?' places are bound by
// number (from 1). Invariant: a query that failed to prepare steps as an
// error and reads as empty columns.
class DosStoreQuery {
 public:
  DosStoreQuery(DosStore& store, const char* sql);
  ~DosStoreQuery();
  DosStoreQuery(const DosStoreQuery&) = delete;
  DosStoreQuery& operator=(const DosStoreQuery&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  DosStoreQuery& bind(int place, std::string_view text);
  DosStoreQuery& bind(int place, std::int64_t value);
  // 1 a row is there to read, 0 done, -1 an error (the store is damaged,
  // full, or the statement did not prepare).
  int step();
  std::string text(int column) const;
  std::int64_t integer(int column) const;
  // Ready to run again, with its bindings cleared.
  void reset();
  // The store's message of the last failure.
  std::string error() const;

 private:
  DosStore& store_;
  void* stmt_ = nullptr;
};

// The row number the last insert into a table made.
std::int64_t dosStoreLastRow(DosStore& store);
