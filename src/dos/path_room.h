// The room of a path, one for every layer: path buffers and path length
// checks all use it, so that a path one layer takes passes through the
// next whole.
#pragma once

#include <climits>
#include <cstddef>

// Bytes of a path buffer, the final NUL included: the system's own limit.
// A path has at most kPathRoom - 1 characters.
inline constexpr std::size_t kPathRoom = PATH_MAX;
