// The --from-man command: man pages named, given as files or found in
// folders, formatted by the system's formatter and made into one database,
// or several when they are too many for one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "man_import.h"

namespace tb {

// One database of a set of man pages too many for one: the model, its
// file's bytes and how many of the man pages it holds.
struct ManVolume {
  DbwDatabase db;
  std::vector<std::uint8_t> bytes;
  std::size_t manPages = 0;
};

// Builds the man pages, in order, into as few databases as they fit: at
// most perDatabase man pages each (0: no limit), halved again while the
// writer finds them too large for one. With more than one database each
// is named after its first and last page. false with a reason when even
// one man page alone does not make a database.
bool manBuildVolumes(const std::vector<ManPage>& pages, const ManOptions& opt, bool compress,
                     std::size_t perDatabase, std::vector<ManVolume>& out, std::string& error);

// The same for man pages kept elsewhere, as the importer of a whole
// section holds them (packed until needed): `count` man pages, the key of
// each ("ls(1)"), and the man pages [from, to) made ready, in `scratch`
// or wherever they already are. Each database is handed to `sink` as soon
// as it is done, in order from 0, so that no more than one is held at a
// time; the sink's false (with a reason) stops the build.
using ManKeyOf = std::function<std::string(std::size_t)>;
using ManSliceOf = std::function<std::span<const ManPage>(std::size_t from, std::size_t to,
                                                          std::vector<ManPage>& scratch)>;
using ManVolumeSink = std::function<bool(std::size_t volume, ManVolume&& v, std::string& error)>;
bool manBuildVolumesFrom(std::size_t count, const ManKeyOf& keyOf, const ManSliceOf& sliceOf,
                         const ManOptions& opt, bool compress, std::size_t perDatabase,
                         const ManVolumeSink& sink, std::string& error);

// The file of database `volume` (from 0) of OUT: OUT itself, then OUT-2,
// OUT-3, ... before its extension ("man.tmb", "man-2.tmb").
std::string manVolumeFile(const std::string& output, std::size_t volume);

// The command line of --from-man (argv as main() gets it). Returns the exit
// status.
int manMain(int argc, char** argv);

}  // namespace tb
