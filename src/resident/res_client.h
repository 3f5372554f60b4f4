// The client side's parts below resident.h, for tests.
#pragma once

#include <string>
#include <vector>

#include "resident/res_proto.h"

// A connection to the resident copy after its check answered (*check gets
// the answer), or -1 when there is none. The private directory is opened
// once and the socket reached through it; a connection whose peer is not
// this user gets nothing sent on it. A socket that nobody listens on (its
// connection refused) is removed; one that takes the connection but does
// not answer in time is left alone. *why says what is wrong with the
// private directory, that the socket is another user's, or that the copy
// does not answer, when that is why.
int resConnect(std::string* why, ResAnswer* check);

// True when path is a socket that nobody listens on (left by a copy that
// was killed).
bool resSocketStale(const std::string& path);

// The request of `--api FUNCTION [ARGUMENTS]`; false when the arguments do
// not fit the function (the answer is then 00F0h). A relative file name is
// made absolute.
bool resParseApi(const std::vector<std::string>& args, ResRequest& r);
