// Whole messages over a socket: the header read first, then as many payload
// bytes as it announces (never more than resMaxPayload), with the time it
// may take bounded; descriptors that come along are collected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "dos/dos_socket.h"
#include "resident/res_proto.h"

// Reads one message. False when the peer closed, the time passed, or the
// header is not one of this protocol (then *badHeader is set); received
// descriptors are in fds[0..kDosPassFds) in the order they came (-1 for
// none) and belong to the caller even on failure.
bool resReadMessage(int fd, int timeoutMs, std::uint16_t* op, std::vector<std::byte>* payload,
                    int fds[kDosPassFds], bool* badHeader = nullptr);

// Sends a message with the descriptors of pass up to the first negative
// one (at most kDosPassFds). False when the peer is gone.
bool resWriteMessage(int fd, const std::vector<std::byte>& message, std::initializer_list<int> pass = {});

// Closes the received descriptors that are open and marks them -1.
void resCloseFds(int fds[kDosPassFds]);

// A message that arrives in parts on a socket served among others, none of
// which is waited on: what has come so far, and the descriptors with it.
struct ResPartial {
  std::vector<std::byte> bytes;
  int fds[kDosPassFds] = {-1, -1, -1};
};

enum class ResTake {
  More,       // not whole yet
  Whole,      // *op and *payload hold the message; its descriptors are in fds
  Gone,       // the peer closed, or the socket failed
  BadHeader,  // not a header of this protocol, or one announcing too much
};

// Takes what has arrived on fd, which poll found readable, without waiting
// for more. On Whole the descriptors that came along go to fds (-1 for
// none; the caller owns them) and p is empty again; on Gone and BadHeader
// p keeps them until resPartialClear.
ResTake resTakeSome(int fd, ResPartial& p, std::uint16_t* op, std::vector<std::byte>* payload,
                    int fds[kDosPassFds]);

// Empties p, closing the descriptors it holds.
void resPartialClear(ResPartial& p);

// Sends a request and reads the answer (at most timeoutMs; -1 no limit).
bool resExchange(int fd, const ResRequest& r, ResAnswer* answer, int timeoutMs, int passFd = -1);
