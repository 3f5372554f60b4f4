// Whole messages over a socket: the header read first, then as many payload
// bytes as it announces (never more than resMaxPayload), with the time it
// may take bounded; descriptors that come along are collected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "resident/res_proto.h"

// Reads one message. False when the peer closed, the time passed, or the
// header is not one of this protocol (then *badHeader is set); received
// descriptors are in fds[0..1] (-1 for none) and belong to the caller even
// on failure.
bool resReadMessage(int fd, int timeoutMs, std::uint16_t* op, std::vector<std::byte>* payload,
                    int fds[2], bool* badHeader = nullptr);

// Sends a message, with up to two descriptors. False when the peer is gone.
bool resWriteMessage(int fd, const std::vector<std::byte>& message, int passFd = -1,
                     int passFd2 = -1);

// Sends a request and reads the answer (at most timeoutMs; -1 no limit).
bool resExchange(int fd, const ResRequest& r, ResAnswer* answer, int timeoutMs, int passFd = -1);
