#pragma once
// A logout, a shutdown or Ctrl+C (SIGTERM, SIGHUP, SIGINT) as a call in the event loop, so that the
// program can close as its own Close command does instead of dying at once.
#include <functional>

namespace plat {

// From now on each of those signals runs `handler` in the user-interface thread's event loop (the
// innermost one running), through the guard. Called once, after the application object exists.
void OnTerminationSignal(std::function<void()> handler);

}  // namespace plat
