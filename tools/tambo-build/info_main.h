// The command `tambo-build --from-info FILE.info[.gz] -o OUT.tmb`.
#pragma once

namespace tb {

// Reads the whole command line itself (the options --from-info FILE, -o,
// --no-compress, -v); returns the exit status: 0 written, 1 an error, 2 a
// usage error.
int infoFromInfoMain(int argc, char** argv);

}  // namespace tb
