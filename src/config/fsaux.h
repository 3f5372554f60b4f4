// File-system calls of the configuration code under the names its users
// know: permission bits and directory creation, carried out by the DOS
// services.
#pragma once

// 0 and the permission bits of the file, or -1.
int cfgFileMode(const char* path, unsigned* mode);
// 0 or -1.
int cfgSetFileMode(const char* path, unsigned mode);
// Creates the directory and any missing parents (mode 0700 for new ones).
// 0 when the directory exists afterwards, else -1.
int cfgMakeDirs(const char* dir);
