// The resident copy's socket framing: requests from clients and its
// answers. Every message is a 12-byte header and a payload:
//
//   offset 0  4 bytes  "TmbR"
//          4  u16      protocol version (1)
//          6  u16      operation (resOp*)
//          8  u32      payload length, at most resMaxPayload
//
// Numbers are little-endian. A payload is a fixed sequence of fields per
// operation: u8, u16, u32, and strings as a u16 length followed by the bytes
// (no NUL inside). Decoding checks every length against what is left and
// every field against its range; anything else (a short or long payload, an
// unknown operation, a value out of range) is malformed, and the copy
// answers 00F0h to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/screenimage.h"

inline constexpr std::size_t resHeaderSize = 12;
// A 255 x 255 screen fits, with each cell's source.
inline constexpr std::uint32_t resMaxPayload = 1024 * 1024;
inline constexpr std::uint16_t resProtoVersion = 1;
inline constexpr std::size_t resTextRoom = 255;    // a look-up text or topic text
inline constexpr std::size_t resFieldRoom = 255;   // an environment value, a task name
inline constexpr std::size_t resFileRoom = 4095;   // a file name

// Operations.
enum ResOp : std::uint16_t {
  resOpCheck = 1,   // is a copy there? (answers 00FFh with its keys)
  resOpApi = 2,     // an API function (0 to 6; others answer 00F0h)
  resOpPopUp = 3,   // a pop-up on the terminal that comes along
  resOpRemove = 4,  // /U
  resOpResize = 5,  // the client's terminal changed size (while its pop-up runs)
  resOpBind = 6,    // bind the hot keys in the multiplexer server at `file` too
  resOpAnswer = 0x80,
};

// API results and pop-up results of the copy itself.
inline constexpr std::uint16_t resResident = 0x00FF;   // function 0
inline constexpr std::uint16_t resBadRequest = 0x00F0;  // unknown function, malformed request
inline constexpr std::uint16_t resBusy = 0x00F1;        // a request waits or runs
inline constexpr std::uint16_t resNotText = 0x00F2;     // no text screen to pop up on
inline constexpr std::uint16_t resNoTerminal = 0x00F3;  // a pop-up came without a terminal
inline constexpr std::uint16_t resSwapFailed = 0x00F4;  // the swap storage cannot be read
inline constexpr std::uint16_t resPopUpLost = 0x00F5;   // the pop-up's process ended abnormally

// Environment variables a pop-up brings along (what the terminal is); no
// others are taken.
inline constexpr const char* resEnvNames[] = {"TERM",   "COLORTERM", "NO_COLOR",      "LANG",
                                              "LC_ALL", "LC_CTYPE",  "TAMBO_ADAPTER", "TAMBO_COLORS"};

struct ResRequest {
  std::uint16_t op = resOpCheck;
  // resOpApi: the function (0..255) and its arguments.
  int function = 0;
  // resOpPopUp: the request code (0 to 4), or the queued one with pending.
  int requestCode = 0;
  bool pending = false;
  // Arguments of both: the topic code (requests 3, 4), the text (requests 1,
  // 2, 3; hasText false is request 3's null text) and the file (request 3,
  // an absolute name; resOpBind: the multiplexer server's socket).
  std::int16_t topicCode = 0;
  bool hasText = false;
  std::string text;
  std::string file;
  // resOpPopUp and resOpApi: the terminal session (a multiplexer's
  // session; empty: the terminal device that comes along stands for it).
  // resOpPopUp: the terminal's environment, the foreground screen.
  std::string task;
  std::vector<std::pair<std::string, std::string>> env;
  std::optional<ScreenImage> screen;
};

struct ResAnswer {
  std::uint16_t result = 0;
  std::uint16_t popupKey = 0;
  std::uint16_t lookupKey = 0;
  std::uint8_t swapKind = 0;
  std::string detail;  // one line saying why, when there is one
};

// The header of a message: the operation and payload length, or false when
// the 12 bytes are not a header of this protocol (or announce too much).
bool resDecodeHeader(std::span<const std::byte> header, std::uint16_t* op, std::uint32_t* length);

// Whole messages.
std::vector<std::byte> resEncodeRequest(const ResRequest& r);
std::vector<std::byte> resEncodeAnswer(const ResAnswer& a);
// A payload (without its header) of operation op; false when malformed.
bool resDecodeRequest(std::uint16_t op, std::span<const std::byte> payload, ResRequest& out);
bool resDecodeAnswer(std::span<const std::byte> payload, ResAnswer& out);
