// The resident copy's request decoder on arbitrary bytes: a whole message
// (header, then payload). Nothing may crash or read outside the input; a
// request that decodes must encode back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "resident/res_proto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const std::byte> in(reinterpret_cast<const std::byte*>(data), size);
  if (in.size() < resHeaderSize) return 0;
  std::uint16_t op = 0;
  std::uint32_t length = 0;
  if (!resDecodeHeader(in.first(resHeaderSize), &op, &length)) return 0;
  const std::span<const std::byte> payload = in.subspan(resHeaderSize);
  ResRequest r;
  if (resDecodeRequest(op, payload, r)) {
    const std::vector<std::byte> again = resEncodeRequest(r);
    if (again.size() != resHeaderSize + payload.size()) std::abort();
    for (std::size_t i = 0; i < payload.size(); ++i)
      if (again[resHeaderSize + i] != payload[i]) std::abort();
  }
  ResAnswer a;
  (void)resDecodeAnswer(payload, a);
  return 0;
}
