// Writing a built database to a file through the DOS services.
#include "dos/dos.h"
#include "kernel/dbwrite.h"

// Building comes before dosCreate, so a model that fails to build returns its own code with no
// file created.
int dbwWriteFile(const DbwDatabase& db, const char* path, DbwError& err, DbwStats* stats) {
  std::vector<std::uint8_t> bytes;
  if (int rc = dbwBuild(db, bytes, err, stats)) return rc;
  int handle = dosCreate(path);
  if (handle < 0) {
    err = {dbwWriteFailed, std::string("cannot create ") + path};
    return dbwWriteFailed;
  }
  bool ok = dosWrite(handle, bytes.data(), bytes.size()) == 0;
  // The close stands first in the expression so that the handle is closed even after a failed
  // write.
  ok = dosClose(handle) == 0 && ok;
  if (!ok) {
    err = {dbwWriteFailed, std::string("cannot write ") + path};
    return dbwWriteFailed;
  }
  return dbwOk;
}
