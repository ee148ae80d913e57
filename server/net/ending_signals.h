#pragma once
#include <functional>

namespace net {

// SIGINT and SIGTERM end the server with code 0. They are blocked in every
// thread and taken by one watcher thread with sigwait, so the ending runs as
// ordinary code rather than in a signal handler. Before serving begins the
// watcher ends the process at once (nothing needs undoing yet); while serving
// it runs the action given to OnEndingSignal, which stops the loops so that
// main can join its threads and return.
//
// A SIGINT that was ignored when the process started (a program started in
// the background of a script) stays ignored.

// Call first in main, before any other thread exists. False, with one line
// printed, when the watcher cannot start.
bool StartEndingSignals();
// What a signal does from now on instead of ending the process at once.
void OnEndingSignal(std::function<void()> stop);
// Ends and joins the watcher.
void FinishEndingSignals();

}  // namespace net
