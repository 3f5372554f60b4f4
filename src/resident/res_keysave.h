// The bindings a resident copy replaced, kept in its private directory from
// the moment it binds its keys until it puts them back, so that a copy that
// was killed (and could put nothing back) does not take the user's own
// bindings with it: the next copy finds its keys still bound to the killed
// one's command, takes over what that one had replaced, and puts that back
// at its own removal.
//
// The file ("keys" in the private directory) is a mark line, then one
// record per key: four fields (the multiplexer's socket, the key's name,
// its binding before, ours), each written as its length in decimal, ':'
// and its bytes, and a line end after the fourth. Anything else is not a
// record: a file that does not read whole counts as none.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ResKeptBinding {
  std::string socket;  // the multiplexer server's socket
  std::string name;    // the key ("M-h")
  std::string before;  // its binding before ours, as listed ("" none)
  std::string ours;    // ours, as listed
};

std::string resKeysPath(const std::string& dir);

std::string resKeysEncode(const std::vector<ResKeptBinding>& records);
// False (and out empty) when text is not a whole file of records.
bool resKeysDecode(std::string_view text, std::vector<ResKeptBinding>* out);

// The records of the file at path (none when it is missing or malformed).
std::vector<ResKeptBinding> resKeysRead(const std::string& path);
// Replaces the file with records (removes it when there are none); written
// beside it first and renamed over it, readable by the owner only. 0 or -1.
int resKeysWrite(const std::string& path, const std::vector<ResKeptBinding>& records);
