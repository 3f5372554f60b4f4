// Watching a directory for names that go: the resident copy learns that its
// socket was removed or replaced (or its directory went, as at logout)
// when it happens, without looking again and again.
//
// Same convention as dos.h: 0 (or a descriptor) for success, -1 for failure.
#pragma once

#include <string>

// What a name in the file system stands for: the device and inode of the
// file it names (a final link is not followed).
struct DosFileId {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator==(const DosFileId&) const = default;
};

// 0 and the id of the file at path, or -1 when there is none.
int dosFileIdOf(const std::string& path, DosFileId* id);

// A descriptor that becomes readable whenever a name in dir is removed,
// renamed or made, and when dir itself is removed, moved or its file
// system unmounted. Close-on-exec and non-blocking; -1 on failure.
int dosWatchDir(const std::string& dir);

// Reads away what the watch has reported (it does not wait).
void dosWatchTake(int fd);
