/*
 * Forwards each call unchanged to the DOS layer and returns its result unchanged.
 */
#include "config/fsaux.h"

#include "dos/dos.h"

int cfgFileMode(const char* path, unsigned* mode) { return dosGetFileMode(path, mode); }

int cfgSetFileMode(const char* path, unsigned mode) { return dosSetFileMode(path, mode); }

int cfgMakeDirs(const char* dir) { return dosMakeDirs(dir); }
