/*
 * Turns key binding records into a length-prefixed text and back, and keeps that text in a file.
 * resKeysWrite encodes the records and puts the result in place through a temporary file;
 * resKeysRead loads the whole file and decodes it. Decoding is all or nothing: a wrong mark, a bad
 * field or a missing line end yields no records, so a caller of resKeysRead cannot tell a damaged
 * file from an absent one.
 */
#include "resident/res_keysave.h"

#include <cstdint>
#include <memory>

#include "dos/dos.h"
#include "dos/dos_socket.h"

namespace {

constexpr std::string_view kMark = "TmbKeys1\n";
// More than any set of key bindings: a larger file is not one of ours.
constexpr std::size_t kMaxFile = 1u << 20;
constexpr std::size_t kMaxField = 1u << 16;

// The length goes first, so a field may itself hold colons or line ends: "M-h" becomes 3:M-h, and
// an empty field 0: alone.
void putField(std::string& out, const std::string& field) {
  out += std::to_string(field.size());
  out += ':';
  out += field;
}

// One field at text[i]; i moves past it.
bool getField(std::string_view text, std::size_t& i, std::string* field) {
  std::size_t length = 0;
  const std::size_t start = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 6)
    length = length * 10 + static_cast<std::size_t>(text[i++] - '0');
  // At most six digits are taken, so length cannot overflow: 999999 is refused by kMaxField, and a
  // seventh digit by the test for ':'.
  if (i == start || i >= text.size() || text[i] != ':' || length > kMaxField) return false;
  ++i;
  if (text.size() - i < length) return false;
  field->assign(text.substr(i, length));
  i += length;
  return true;
}

}  // namespace

std::string resKeysPath(const std::string& dir) { return dir + "keys"; }

std::string resKeysEncode(const std::vector<ResKeptBinding>& records) {
  std::string out(kMark);
  for (const ResKeptBinding& r : records) {
    putField(out, r.socket);
    putField(out, r.name);
    putField(out, r.before);
    putField(out, r.ours);
    out += '\n';
  }
  return out;
}

bool resKeysDecode(std::string_view text, std::vector<ResKeptBinding>* out) {
  out->clear();
  if (text.substr(0, kMark.size()) != kMark) return false;
  std::size_t i = kMark.size();
  // Gathered apart from out, which stays empty when a later record fails.
  std::vector<ResKeptBinding> records;
  while (i < text.size()) {
    ResKeptBinding r;
    if (!getField(text, i, &r.socket) || !getField(text, i, &r.name) || !getField(text, i, &r.before) ||
        !getField(text, i, &r.ours) || i >= text.size() || text[i] != '\n')
      return false;
    ++i;
    records.push_back(std::move(r));
  }
  *out = std::move(records);
  return true;
}

std::vector<ResKeptBinding> resKeysRead(const std::string& path) {
  std::vector<ResKeptBinding> records;
  const int h = dosOpen(path.c_str(), 0);
  if (h < 0) return records;
  const std::uint32_t size = dosFileSize(h);
  if (size <= kMaxFile) {
    std::string text(size, '\0');
    std::size_t got = 0;
    if (dosRead(h, text.data(), text.size(), &got) == 0 && got == text.size()) resKeysDecode(text, &records);
  }
  dosClose(h);
  return records;
}

int resKeysWrite(const std::string& path, const std::vector<ResKeptBinding>& records) {
  if (records.empty()) {
    dosUnlink(path);
    return 0;
  }
  const std::string text = resKeysEncode(records);
  DosTempFile temp;
  // The old file is not touched before the replacement at the end, so a failed create or write
  // leaves its records readable.
  if (dosTempCreate(temp, path.c_str()) != 0) return -1;
  if (dosWrite(temp.handle, text.data(), text.size()) != 0) {
    dosTempDiscard(temp);
    return -1;
  }
  return dosTempReplace(temp, path.c_str());
}
