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

// Sends a request and reads the answer (at most timeoutMs; -1 no limit).
bool resExchange(int fd, const ResRequest& r, ResAnswer* answer, int timeoutMs, int passFd = -1);
