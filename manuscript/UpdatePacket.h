#pragma once
// One queued request to change or act on a manuscript. It is created, queued, carried out or
// dropped, and then discarded; never reused.
//
// Completion: a carried-out packet completes through OnComplete exactly once; a packet without a
// callback completes silently. Complete() enforces the "once": a second call is refused and logged.
#include "manuscript/UpdatePacketType.h"

#include "engine/Json.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qv {

class Manuscript;

using JsonPtr = std::shared_ptr<engine::Json>;
using PacketArgs = std::map<std::string, std::any>;
using PacketCompletion = std::function<void(bool success, const engine::Json& result, Manuscript* manuscript)>;

class UpdatePacket {
public:
    // Main thread only, like the packets themselves; never reset during a run.
    static inline std::int64_t m_NextId = 1;

    UpdatePacket(JsonPtr jToken, std::int32_t index, bool canOperateOutside, UpdatePacketType packetType,
                 std::optional<PacketArgs> args, PacketCompletion onComplete);

    std::int64_t ID() const { return id_; }

    // The instruction entry of the request ({"type", "parameters"}), or none.
    JsonPtr JSONToken;
    std::int32_t Index;
    bool CanOperateOutside;
    UpdatePacketType PacketType;
    std::optional<PacketArgs> Args;
    PacketCompletion OnComplete;

    // Calls OnComplete (when there is one) the first time; later calls only log.
    void Complete(bool success, const engine::Json& result, Manuscript* manuscript);
    bool IsCompleted() const { return completed_; }

    // Typed reads of Args; none when there are no arguments, no such name or another type.
    template <class T>
    std::optional<T> Arg(const std::string& name) const {
        if (!Args) return std::nullopt;
        auto it = Args->find(name);
        if (it == Args->end()) return std::nullopt;
        if (const T* value = std::any_cast<T>(&it->second)) return *value;
        return std::nullopt;
    }

private:
    std::int64_t id_;
    bool completed_ = false;
};

using UpdatePacketPtr = std::shared_ptr<UpdatePacket>;

} // namespace qv
