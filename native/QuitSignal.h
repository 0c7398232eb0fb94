#pragma once
// SIGINT and SIGTERM on Linux play the part of the phone killing the application: the first one
// raises the native terminated event (NativeEventHandler) and then queues the quit handler on
// CallbackQueue::Shared(), so both reach the main thread in that order at its next drain. A
// second signal ends the process at once (exit status 128 + signal), for a quit that hangs.
#include <functional>

namespace native {

class QuitSignal {
public:
    using Handler = std::function<void(int signalNumber)>;

    // Replaces the current handlers of both signals; a second Install replaces the handler only.
    static void Install(Handler onQuit);
    // Puts the previous signal handlers back and stops the watcher thread.
    static void Uninstall();
    static bool Installed();
};

} // namespace native
