#pragma once

#include <string>

namespace platform {

// What a plain socket learnt of a D-Bus address within a time limit.
enum class BusAnswer {
    Answers,      // it authenticated and answered Hello, or refused us in words
    Silent,       // it took the connection, or could not, and said nothing in time
    Unreachable,  // nothing listens there: a client fails at once by itself
    Unchecked,    // an address of a kind the probe does not speak (tcp, autolaunch, none)
};

// Tries the address as libdbus would, entry by entry, up to the first that takes a connection,
// and then waits at most timeoutMs for its answer to the authentication and to Hello. A bus that
// takes connections and never answers would hold every later client call without a limit.
BusAnswer probeBus(const std::string& address, int timeoutMs);

}  // namespace platform
