// File-system calls that the configuration code needs and the DOS services
// do not offer yet: permission bits and directory creation. Kept here, in
// one small module, until they move into the DOS services.
#pragma once

// 0 and the permission bits of the file, or -1.
int cfgFileMode(const char* path, unsigned* mode);
// 0 or -1.
int cfgSetFileMode(const char* path, unsigned mode);
// Creates the directory and any missing parents (mode 0700 for new ones).
// 0 when the directory exists afterwards, else -1.
int cfgMakeDirs(const char* dir);
