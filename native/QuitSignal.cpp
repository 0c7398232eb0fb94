/*
 * Turns the first SIGINT or SIGTERM into an orderly quit outside signal context. OnSignal writes
 * the number into a pipe; the Watch thread reads it, raises the terminated event and posts the
 * handler to the shared queue. Install and Uninstall share the globals under gMutex, while the
 * signal handler takes no lock and touches only the pipe and the counter.
 */
#include "native/QuitSignal.h"

#include "engine/Log.h"
#include "native/CallbackQueue.h"
#include "native/NativeEventHandler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>

namespace native {
namespace {

// The handler only writes the signal number into a pipe; a watcher thread does the rest.
int gPipe[2] = {-1, -1};
std::atomic<int> gReceived{0};
struct sigaction gOldInt;
struct sigaction gOldTerm;

std::mutex gMutex;
QuitSignal::Handler gHandler;
std::thread gWatcher;
bool gInstalled = false;

// Signal numbers start at 1, so 0 is free to mean stop.
constexpr unsigned char STOP_WATCHER = 0;

// Only async-signal-safe calls are made here, and errno is restored for the code that was
// interrupted.
void OnSignal(int signalNumber) {
    if (gReceived.fetch_add(1) > 0) _exit(128 + signalNumber);
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] ssize_t written = write(gPipe[1], &byte, 1);
    errno = saved;
}

void Watch(int readFd) {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t got = read(readFd, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || byte == STOP_WATCHER) return;
        const int signalNumber = byte;
        engine::Log::Info("Received signal " + std::to_string(signalNumber) + ", quitting");
        NativeEventHandler_RaiseTerminated();
        CallbackQueue::Shared().Post([signalNumber] {
            // Looked up when the task runs, so a quit still queued at Uninstall finds no handler;
            // copied, so it runs without the lock and may call Install or Uninstall itself.
            QuitSignal::Handler handler;
            {
                std::lock_guard lock(gMutex);
                handler = gHandler;
            }
            if (handler) handler(signalNumber);
        });
    }
}

} // namespace

void QuitSignal::Install(Handler onQuit) {
    std::lock_guard lock(gMutex);
    gHandler = std::move(onQuit);
    if (gInstalled) return;
    if (pipe2(gPipe, O_CLOEXEC) != 0) {
        engine::Log::Error("QuitSignal: cannot create the signal pipe");
        return;
    }
    gReceived = 0;
    gWatcher = std::thread(Watch, gPipe[0]);
    // The pipe and its reader are ready before either signal can reach OnSignal.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &gOldInt);
    sigaction(SIGTERM, &action, &gOldTerm);
    gInstalled = true;
}

void QuitSignal::Uninstall() {
    std::thread watcher;
    {
        std::lock_guard lock(gMutex);
        if (!gInstalled) return;
        sigaction(SIGINT, &gOldInt, nullptr);
        sigaction(SIGTERM, &gOldTerm, nullptr);
        const unsigned char stop = STOP_WATCHER;
        [[maybe_unused]] ssize_t written = write(gPipe[1], &stop, 1);
        watcher = std::move(gWatcher);
        gInstalled = false;
        gHandler = nullptr;
    }
    if (watcher.joinable()) watcher.join();
    // The pipe is closed only once the watcher has stopped reading.
    close(gPipe[0]);
    close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

bool QuitSignal::Installed() {
    std::lock_guard lock(gMutex);
    return gInstalled;
}

} // namespace native
