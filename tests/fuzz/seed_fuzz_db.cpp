// Writes the seed databases of fuzz_db into the directory given: small
// files made by the database writer that use every part of the format.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kernel/dbwrite.h"
#include "../kernel/example_db.h"

namespace {

DbwDatabase manual(bool compress) {
  DbwDatabase db;
  db.name = "Seed Manual";
  db.settings = {{"Colors", "1f,1e"}, {"ShortName", "SM"}, {"_bA", "Index,-7"}};
  db.topics = {{-8, 0}, {-7, 1}, {-11, 2}, {5, 1}};
  db.options.compress = compress;
  DbwPage home;
  home.title = "Contents of the manual";
  home.lines = {"Welcome to the manual.", "  Editing   Printing   Index", "\xC9\xCD\xCD\xCD\xCD\xBB",
                std::string("codes \x01\x02\x03\x04\x05\xFF end"), "------------------------"};
  home.links = {{1, 2, 7, 1, 0}, {1, 12, 8, 2, 0}, {1, 23, 5, -7, 0}, {3, 0, 5, 0, 0}};
  home.highlights = {{0, 0, 7, 1}, {2, 0, 3, 6}};
  home.values = {{"Fill", "177"}};
  DbwPage index;
  index.title = "Index";
  index.lines = {"Editing", "Install", "Printing"};
  index.links = {{0, 0, 7, 0, 0}, {1, 0, 7, 2, 0}, {2, 0, 8, 0, 0}};
  DbwPage picture;
  picture.flags = dbwPagePicture | dbwPageNoTitle;
  std::vector<std::uint8_t> pic(16, 0);
  pic[6] = 8;
  pic[8] = 2;
  pic.insert(pic.end(), {0xC1, 0xAA, 0xC1, 0x55});
  picture.pictures = {pic};
  picture.lines = {"picture"};
  DbwPage command;
  command.flags = dbwPageCommand | dbwPagePopup;
  command.values = {{"_rA", "cls"}, {"_rB", "dir"}};
  db.pages = {home, index, picture, command};
  return db;
}

// A failure is reported on stderr with the writer's own message and returned as false, so main can
// go on with the other files.
bool write(const std::string& dir, const char* name, const DbwDatabase& db) {
  DbwError err;
  const std::string path = dir + "/" + name;
  if (dbwWriteFile(db, path.c_str(), err) != dbwOk) {
    std::fprintf(stderr, "%s: %s\n", name, err.message.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seed_fuzz_db <directory>\n");
    return 1;
  }
  const std::string dir = argv[1];
  // The call stands left of "&& ok" in the lines below, so each file is still tried after an
  // earlier one has failed.
  bool ok = write(dir, "example.tmb", exampleDatabase());
  ok = write(dir, "manual.tmb", manual(false)) && ok;
  ok = write(dir, "manual-packed.tmb", manual(true)) && ok;
  DbwDatabase order = manual(true);
  order.options.headerOrder = "NCWSRDIV";
  ok = write(dir, "manual-reordered.tmb", order) && ok;
  return ok ? 0 : 1;
}
