#pragma once
// What the manuscript controller's source files share: the promise settlers, the readers of the
// page's JSON arguments and the microphone state.
#include "manuscript/controller/ManuscriptController.h"

#include "engine/Json.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace qv {

struct ManuscriptController::MicState {
    std::mutex lock;
    bool granted = false;
};

struct ManuscriptController::MicRequest {
    bool finished = false;
};

namespace controller_helpers {

inline constexpr const char* CLASS_NAME = "ManuscriptController";

inline constexpr const char* DuringPlaybackText = "Not possible while the manuscript plays: stop it first.";

// A packet's completion settles the call's promise with the packet's message; a refusal that
// names no reason gets one, since the page shows the program's message.
PacketCompletion SettleWithMessage(JSPromise promise, UpdatePacketType type, std::int32_t index);

// A preview's completion settles the call's promise with an empty object.
std::function<void(bool)> SettleEmpty(JSPromise promise);

ManuscriptController::MicPermissionRequest& MicRequestHook();

// The page's JSON argument of a call, refused (std::invalid_argument) when it is not of the kind.
engine::Json ParseObject(const std::string& call, const std::string& text);
engine::Json ParseArray(const std::string& call, const std::string& text);

// Local time as "yyyy-MM-ddTHH:mm:ss".
std::string SortableNow();

float FloatMember(const engine::Json& object, const char* name);

engine::Json NeutralVoiceEffect();

engine::Json ErrorMessage(const std::string& message);

// The library reads feature values as 64-bit integers and lists no document whose values are
// not: such a document would be written and never seen again.
std::optional<std::string> FeatureConfigFault(const engine::Json& config);

bool ValidAspect(std::int32_t value);

} // namespace controller_helpers
} // namespace qv
