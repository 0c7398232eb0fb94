/*
 * Routes each raised event to the one function registered for its entry, or holds it until there
 * is one. An entry's slot keeps the function, the held arguments and a delivering flag, all
 * guarded by gMutex. Raise either calls at once or queues, and Register stores the function and
 * drains the queue through DeliverHeld. Both copy the function out and release the lock before
 * calling it, so a callback may itself register, raise or reset without deadlock.
 */
#include "native/NativeEventHandler.h"

#include "engine/Log.h"

#include <array>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <type_traits>
#include <string>
#include <utility>
#include <variant>

namespace native {
namespace {

// Unscoped, so that an entry indexes gSlots directly. EntryCount must stay last because it sizes
// that array.
enum Entry : std::size_t {
    EngineStart,
    MemoryWarning,
    EnteredBackground,
    EnteredForeground,
    Terminated,
    OnResolved,
    BackButton,
    ConfigChanged,
    DeviceTokenChanged,
    DriveRequest,
    DriveDownload,
    LockScreen,
    UnlockScreen,
    OpenDeepLink,
    EntryCount
};

// Held events keep null texts apart from empty ones.
struct Arguments {
    std::optional<std::string> first;
    std::optional<std::string> second;
    // Used only by callbacks that take integers; for a configuration change these two carry width
    // and height.
    int32_t a = 0;
    int32_t b = 0;
};

using Callback = std::variant<std::monostate, simpleCallback, stringParameterCallback,
                              stringIntIntParameterCallback, stringStringParameterCallback>;

// Held events beyond this many per entry push out the oldest.
constexpr std::size_t MAX_HELD = 64;

struct Slot {
    Callback callback;
    std::deque<Arguments> held;
    // True while some thread drains held. Raise then queues even though a function is set, which
    // keeps the order.
    bool delivering = false;
};

std::mutex gMutex;
std::array<Slot, EntryCount> gSlots;

// Held events outlive the caller's pointer, so the text is copied; null becomes an empty optional
// and Text turns it back into null.
std::optional<std::string> Copy(const char* text) {
    if (!text) return std::nullopt;
    return std::string(text);
}

const char* Text(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

// The alternative stored in the variant decides which arguments are passed. An unregistered slot
// holds monostate, matches no branch and does nothing.
void Invoke(const Callback& callback, const Arguments& args) {
    std::visit(
        [&](auto fn) {
            using Fn = decltype(fn);
            if constexpr (std::is_same_v<Fn, simpleCallback>) {
                if (fn) fn();
            } else if constexpr (std::is_same_v<Fn, stringParameterCallback>) {
                if (fn) fn(Text(args.first));
            } else if constexpr (std::is_same_v<Fn, stringIntIntParameterCallback>) {
                if (fn) fn(Text(args.first), args.a, args.b);
            } else if constexpr (std::is_same_v<Fn, stringStringParameterCallback>) {
                if (fn) fn(Text(args.first), Text(args.second));
            }
        },
        callback);
}

// There are two unset states: monostate, before any registration or after a reset, and a typed
// null pointer, left by registering null.
bool IsSet(const Callback& callback) {
    return std::visit(
        [](auto fn) {
            if constexpr (std::is_same_v<decltype(fn), std::monostate>) {
                return false;
            } else {
                return fn != nullptr;
            }
        },
        callback);
}

// Delivers held events in order. Raises that arrive meanwhile join the held list, so a newer event
// never overtakes an older one. The lock is never held while a callback runs.
void DeliverHeld(Entry entry, std::unique_lock<std::mutex>& lock) {
    // This reference stays valid while the lock is released, because gSlots is a fixed array whose
    // elements never move.
    Slot& slot = gSlots[entry];
    slot.delivering = true;
    // Both conditions are checked afresh on each pass, since the callback or another thread may
    // have changed the slot meanwhile. If the function was unregistered, the remaining events stay
    // held for the next one.
    while (!slot.held.empty() && IsSet(slot.callback)) {
        Arguments args = std::move(slot.held.front());
        // Removed before the call, so an event is delivered once. If C is raised while A of A, B
        // is being delivered, the queue becomes B, C and the order stays A, B, C.
        slot.held.pop_front();
        Callback callback = slot.callback;
        lock.unlock();
        Invoke(callback, args);
        lock.lock();
    }
    // Cleared under the same lock that saw the loop end, so no raise can queue an event between
    // that last check and this line and leave it stranded.
    slot.delivering = false;
}

void Register(Entry entry, Callback callback) {
    std::unique_lock lock(gMutex);
    gSlots[entry].callback = callback;
    // When a delivery is already running, for instance because a callback registers its own
    // replacement, storing the function is enough: the running loop picks it up for the next held
    // event. Registering null drains nothing and keeps what is held.
    if (!gSlots[entry].delivering) DeliverHeld(entry, lock);
}

void Raise(Entry entry, Arguments args) {
    std::unique_lock lock(gMutex);
    Slot& slot = gSlots[entry];
    if (!IsSet(slot.callback) || slot.delivering) {
        // The limit is applied before adding, so with 64 events held the 65th pushes out the first
        // and the queue stays at 64.
        if (slot.held.size() >= MAX_HELD) {
            slot.held.pop_front();
            engine::Log::Warning("NativeEventHandler: too many undelivered events, dropping the oldest");
        }
        slot.held.push_back(std::move(args));
        return;
    }
    // This direct path does not set delivering, so raises on different threads can run the same
    // callback at the same time.
    Callback callback = slot.callback;
    lock.unlock();
    Invoke(callback, args);
}

} // namespace
} // namespace native

using native::Arguments;
using native::Raise;
using native::Register;

extern "C" {

// The parameter's type selects the variant alternative, so each setter also fixes which arguments
// its entry's callback receives. A null function is stored as a typed null, which IsSet treats as
// unset.
void SetEngineStartCallbackDelegate(stringParameterCallback cb) { Register(native::EngineStart, cb); }
void SetMemoryCallbackDelegate(simpleCallback cb) { Register(native::MemoryWarning, cb); }
void SetEnteredBackgroundCallback(simpleCallback cb) { Register(native::EnteredBackground, cb); }
void SetEnteredForegroundCallback(simpleCallback cb) { Register(native::EnteredForeground, cb); }
void SetTerminatedCallback(simpleCallback cb) { Register(native::Terminated, cb); }
void SetOnResolvedCallback(stringParameterCallback cb) { Register(native::OnResolved, cb); }
void SetBackButtonCallback(simpleCallback cb) { Register(native::BackButton, cb); }
void SetOnConfigChangedCallback(stringIntIntParameterCallback cb) { Register(native::ConfigChanged, cb); }
void SetDeviceTokenChangedCallback(stringParameterCallback cb) { Register(native::DeviceTokenChanged, cb); }
void SetGoogleDriveRequestCallback(stringStringParameterCallback cb) { Register(native::DriveRequest, cb); }
void SetGoogleDriveDownloadCallback(stringStringParameterCallback cb) { Register(native::DriveDownload, cb); }
void SetLockScreenCallback(simpleCallback cb) { Register(native::LockScreen, cb); }
void SetUnlockScreenCallback(simpleCallback cb) { Register(native::UnlockScreen, cb); }
void SetOnOpenDeepLinkCallback(stringParameterCallback cb) { Register(native::OpenDeepLink, cb); }

void NativeEventHandler_RaiseEngineStart(const char* deepLink) {
    Raise(native::EngineStart, Arguments{native::Copy(deepLink), {}});
}
void NativeEventHandler_RaiseMemoryWarning(void) { Raise(native::MemoryWarning, {}); }
void NativeEventHandler_RaiseEnteredBackground(void) { Raise(native::EnteredBackground, {}); }
void NativeEventHandler_RaiseEnteredForeground(void) { Raise(native::EnteredForeground, {}); }
void NativeEventHandler_RaiseTerminated(void) { Raise(native::Terminated, {}); }
void NativeEventHandler_RaiseOnResolved(const char* json) {
    Raise(native::OnResolved, Arguments{native::Copy(json), {}});
}
void NativeEventHandler_RaiseBackButton(void) { Raise(native::BackButton, {}); }
void NativeEventHandler_RaiseConfigChanged(const char* configName, int32_t width, int32_t height) {
    // The empty second text is a placeholder that lets width and height land in the two integer
    // fields.
    Raise(native::ConfigChanged, Arguments{native::Copy(configName), {}, width, height});
}
void NativeEventHandler_RaiseDeviceTokenChanged(const char* token) {
    Raise(native::DeviceTokenChanged, Arguments{native::Copy(token), {}});
}
void NativeEventHandler_RaiseGoogleDriveRequestCompleted(const char* requestId, const char* json) {
    Raise(native::DriveRequest, Arguments{native::Copy(requestId), native::Copy(json)});
}
void NativeEventHandler_RaiseGoogleDriveDownloadCompleted(const char* requestId, const char* json) {
    Raise(native::DriveDownload, Arguments{native::Copy(requestId), native::Copy(json)});
}
void NativeEventHandler_RaiseLockScreen(void) { Raise(native::LockScreen, {}); }
void NativeEventHandler_RaiseUnlockScreen(void) { Raise(native::UnlockScreen, {}); }
void NativeEventHandler_RaiseOpenDeepLink(const char* deepLink) {
    Raise(native::OpenDeepLink, Arguments{native::Copy(deepLink), {}});
}

// Leaves the delivering flags alone: a delivery in progress finds its queue empty when it takes
// the lock again, stops and clears the flag itself.
void NativeEventHandler_Reset(void) {
    std::lock_guard lock(native::gMutex);
    for (auto& slot : native::gSlots) {
        slot.callback = {};
        slot.held.clear();
    }
}

} // extern "C"
