#include "manuscript/controller/ManuscriptControllerHelpers.h"

#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptStateMachine.h"
#include "viewkit/LogText.h"
#include "viewkit/PageMessage.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace qv::controller_helpers {
namespace {

// What the page is told when a packet fails without saying why.
std::string RefusalText(UpdatePacketType type, std::int32_t index) {
    const std::string at = " (entry " + std::to_string(index + 1) + ")";
    switch (type) {
    case UpdatePacketType::Update: return "Nothing was changed" + at + ".";
    case UpdatePacketType::Add: return "The entry could not be added" + at + ".";
    case UpdatePacketType::Remove: return "The entry could not be removed" + at + ".";
    case UpdatePacketType::Move: return "The entry could not be moved" + at + ".";
    case UpdatePacketType::Select: return "The entry could not be selected" + at + ".";
    case UpdatePacketType::Camera: return "The camera could not be changed" + at + ".";
    case UpdatePacketType::Export: return "The manuscript could not be exported.";
    case UpdatePacketType::Import: return "The package could not be imported.";
    }
    return "The change could not be made.";
}

bool CarriesMessage(const engine::Json& value) {
    if (!value.is_object()) return false;
    auto message = value.find("message");
    return message != value.end() && message->is_string() && !message->get<std::string>().empty();
}

// Texts from the page are outside data: what nests or counts beyond reason is refused while
// parsing, before anything copies it.
engine::Json ParsePageJson(const std::string& call, const std::string& text) {
    viewkit::PageMessage::Limits limits;
    limits.maxBytes = 16 * 1024 * 1024;
    limits.maxDepth = 128;
    limits.maxValues = 4 * 1024 * 1024;
    std::string error;
    std::optional<engine::Json> parsed = viewkit::PageMessage::Parse(text, error, limits);
    if (!parsed) throw std::invalid_argument(call + ": the argument is not usable JSON: " + error);
    return std::move(*parsed);
}

} // namespace

// A packet's completion settles the call's promise with the packet's message; a refusal that
// names no reason gets one, since the page shows the program's message.
PacketCompletion SettleWithMessage(JSPromise promise, UpdatePacketType type, std::int32_t index) {
    return [promise, type, index](bool success, const engine::Json& message, Manuscript*) mutable {
        if (promise.IsResolved()) return;
        if (success) {
            promise.Resolve(message);
        } else if (CarriesMessage(message)) {
            promise.Reject(message);
        } else {
            engine::Json refusal = message.is_object() ? message : engine::Json::object();
            const engine::Json text = ManuscriptBaseState::DisplayError(RefusalText(type, index));
            for (auto it = text.begin(); it != text.end(); ++it) refusal[it.key()] = it.value();
            promise.Reject(refusal);
        }
    };
}

// A preview's completion settles the call's promise with an empty object.
std::function<void(bool)> SettleEmpty(JSPromise promise) {
    return [promise](bool success) mutable {
        if (promise.IsResolved()) return;
        if (success) {
            promise.Resolve(engine::Json::object());
        } else {
            promise.Reject(engine::Json::object());
        }
    };
}

ManuscriptController::MicPermissionRequest& MicRequestHook() {
    static ManuscriptController::MicPermissionRequest request;
    return request;
}

engine::Json ParseObject(const std::string& call, const std::string& text) {
    engine::Json value = ParsePageJson(call, text);
    if (!value.is_object()) throw std::invalid_argument(call + ": the argument is not a JSON object");
    return value;
}

engine::Json ParseArray(const std::string& call, const std::string& text) {
    engine::Json value = ParsePageJson(call, text);
    if (!value.is_array()) throw std::invalid_argument(call + ": the argument is not a JSON array");
    return value;
}

// Local time as "yyyy-MM-ddTHH:mm:ss".
std::string SortableNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

float FloatMember(const engine::Json& object, const char* name) {
    auto it = object.find(name);
    return it != object.end() && it->is_number() ? it->get<float>() : 0.0f;
}

engine::Json NeutralVoiceEffect() {
    return {{"pitch", 0.0f}, {"bass", 0.0f}, {"treble", 0.0f}, {"overdrive", 0.0f}, {"gain", 0.0f}, {"echo", nullptr}};
}

engine::Json ErrorMessage(const std::string& message) { return {{"error", true}, {"message", message}}; }

// The library reads feature values as 64-bit integers and lists no document whose values are
// not: such a document would be written and never seen again.
std::optional<std::string> FeatureConfigFault(const engine::Json& config) {
    for (auto it = config.begin(); it != config.end(); ++it) {
        const engine::Json& value = it.value();
        if (value.is_null() || value.is_number_integer()) continue;
        if (value.is_number_float()) {
            const double d = value.get<double>();
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e18) continue;
        }
        return "The feature \"" + viewkit::LogText(it.key(), 40) + "\" needs a whole number, not " + viewkit::LogText(value.dump(), 40) + ".";
    }
    return std::nullopt;
}

bool ValidAspect(std::int32_t value) { return value >= 0 && value <= static_cast<std::int32_t>(AspectRatio::w1h1); }

} // namespace qv::controller_helpers
