// The embedded SQL store, over SQLite.
#include "dos/dos_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

// Keeps one SQLite connection per DosStore and reports failures as codes with an optional text.
// dosStoreOpen hands out an owning pointer whose deleter closes the connection. SQL without
// results goes through dosStoreExec; a DosStoreQuery is prepared once, bound, stepped for rows and
// reset for another run. Queries use the store's connection, also for their error text, so the
// store must outlive them.
struct DosStore {
  sqlite3* db = nullptr;
};

namespace {

sqlite3_stmt* asStmt(void* p) { return static_cast<sqlite3_stmt*>(p); }

void say(std::string* why, const std::string& text) {
  if (why) *why = text;
}

}  // namespace

void DosStoreClose::operator()(DosStore* store) const {
  if (!store) return;
  // The v2 close accepts a null handle and puts off the real closing while statements are
  // unfinalized.
  sqlite3_close_v2(store->db);
  delete store;
}

DosStorePtr dosStoreOpen(const char* path, bool create, std::string* why) {
  sqlite3* db = nullptr;
  // SQLITE_OPEN_NOFOLLOW refuses a path that contains a symbolic link.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW;
  if (create) flags |= SQLITE_OPEN_CREATE;
  // The file and its journal are made for this user alone.
  const mode_t before = ::umask(077);
  const int rc = sqlite3_open_v2(path, &db, flags, nullptr);
  ::umask(before);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle that holds the message, so the text is copied
    // before the handle is closed.
    say(why, db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close_v2(db);
    return nullptr;
  }
  // A store that another process is writing is waited for a moment.
  sqlite3_busy_timeout(db, 2000);
  DosStorePtr store(new DosStore);
  store->db = db;
  return store;
}

int dosStoreExec(DosStore& store, const char* sql, std::string* why) {
  char* message = nullptr;
  // sql may hold several statements; they run in order up to the first that fails.
  if (sqlite3_exec(store.db, sql, nullptr, nullptr, &message) == SQLITE_OK) return 0;
  say(why, message ? message : sqlite3_errmsg(store.db));
  sqlite3_free(message);
  return -1;
}

int dosStoreCheck(DosStore& store, std::string* why) {
  DosStoreQuery q(store, "PRAGMA quick_check");
  if (q.step() != 1) {
    say(why, q.error());
    return -1;
  }
  // A sound database answers with the single row "ok"; otherwise the first problem row becomes the
  // reason.
  const std::string answer = q.text(0);
  if (answer == "ok") return 0;
  say(why, answer);
  return -1;
}

DosStoreQuery::DosStoreQuery(DosStore& store, const char* sql) : store_(store) {
  sqlite3_stmt* stmt = nullptr;
  // Only the first statement in sql is compiled. A failure shows later, when step() gives -1.
  if (sqlite3_prepare_v2(store.db, sql, -1, &stmt, nullptr) == SQLITE_OK) stmt_ = stmt;
}

DosStoreQuery::~DosStoreQuery() { sqlite3_finalize(asStmt(stmt_)); }

DosStoreQuery& DosStoreQuery::bind(int place, std::string_view text) {
  // Places count from 1. SQLITE_TRANSIENT has SQLite copy the text, so the view may end after the
  // call; a view with a null pointer binds NULL.
  if (stmt_)
    sqlite3_bind_text64(asStmt(stmt_), place, text.data(), text.size(), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
  return *this;
}

DosStoreQuery& DosStoreQuery::bind(int place, std::int64_t value) {
  if (stmt_) sqlite3_bind_int64(asStmt(stmt_), place, value);
  return *this;
}

int DosStoreQuery::step() {
  if (!stmt_) return -1;
  switch (sqlite3_step(asStmt(stmt_))) {
    case SQLITE_ROW:
      return 1;
    case SQLITE_DONE:
      return 0;
    default:
      return -1;
  }
}

std::string DosStoreQuery::text(int column) const {
  if (!stmt_) return {};
  const unsigned char* p = sqlite3_column_text(asStmt(stmt_), column);
  // Asked after the text, since fetching it may convert the value and change its length. The count
  // also keeps embedded zero bytes.
  const int n = sqlite3_column_bytes(asStmt(stmt_), column);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

std::int64_t DosStoreQuery::integer(int column) const {
  return stmt_ ? sqlite3_column_int64(asStmt(stmt_), column) : 0;
}

void DosStoreQuery::reset() {
  if (!stmt_) return;
  sqlite3_reset(asStmt(stmt_));
  // Bindings survive a plain reset, so they are cleared to keep old values out of the next run.
  sqlite3_clear_bindings(asStmt(stmt_));
}

std::string DosStoreQuery::error() const {
  // The connection keeps only its latest error, so read this before making another call on the
  // store.
  return stmt_ || store_.db ? sqlite3_errmsg(store_.db) : "no store";
}

std::int64_t dosStoreLastRow(DosStore& store) { return sqlite3_last_insert_rowid(store.db); }
