#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace platform {

// SIGTERM, SIGHUP and SIGINT, the requests to end that come from outside (a shutdown, a closed
// terminal, Ctrl+C), delivered through the event loop. The handler only writes the signal's
// number into a pipe; the loop reads it, so no Qt call runs inside the handler. One object at
// a time; its handlers are in place from construction, so a signal that comes before watch()
// waits in the pipe. A signal ignored when the program started is left ignored.
class TTermSignals {
public:
    TTermSignals();
    ~TTermSignals();
    TTermSignals(const TTermSignals&) = delete;
    TTermSignals& operator=(const TTermSignals&) = delete;

    // Calls onSignal from context's event loop, once, at the first of the signals. A second
    // signal then ends the program as it would without these handlers.
    void watch(QObject* context, std::function<void()> onSignal);

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> onSignal_;
    std::vector<int> handled_;
};

}  // namespace platform
