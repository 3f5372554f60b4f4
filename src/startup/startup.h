// The main routine of an ordinary start: reads the configuration and the
// options, finds the first hypertext database, runs the viewer once in the
// terminal and ends with the program's exit code.
#pragma once

#include <string>
#include <vector>

struct Session;

// What the program was started with.
struct StartEnv {
  std::vector<std::string> words;  // the arguments after the program name
  // The viewer runs in the terminal, which must be one (else the program
  // ends with a message). Tests clear it to run on the headless machine with
  // a scripted keyboard.
  bool terminal = true;
};

// Exit codes.
inline constexpr int startExitOk = 0;
inline constexpr int startExitFail = 1;

// Runs the program on a session of its own; returns its exit code. Messages
// go to standard error.
int startMain(const StartEnv& env);
// The same on the caller's session, fresh as constructed (or after
// sessionReset); the session keeps the viewer's state as the run left it.
int startMain(Session& s, const StartEnv& env);

// The program name used in messages ("tambo" for the installed program).
std::string startProgName();
