/*
 * Builds a queued request with its own number and sees to it that its callback runs at most once.
 * Numbers come from the shared counter m_NextId, which is raised after each use.
 */
#include "manuscript/UpdatePacket.h"

#include "engine/Log.h"

#include <utility>

namespace qv {

UpdatePacket::UpdatePacket(JsonPtr jToken, std::int32_t index, bool canOperateOutside, UpdatePacketType packetType,
                           std::optional<PacketArgs> args, PacketCompletion onComplete)
    : JSONToken(std::move(jToken)),
      Index(index),
      CanOperateOutside(canOperateOutside),
      PacketType(packetType),
      Args(std::move(args)),
      OnComplete(std::move(onComplete)),
      id_(m_NextId++) {}

void UpdatePacket::Complete(bool success, const engine::Json& result, Manuscript* manuscript) {
    if (completed_) {
        engine::Log::Error("Update packet " + std::to_string(id_) + " completed twice; the second completion is dropped");
        return;
    }
    // Set before the callback runs, so a callback that completes the same packet again is refused
    // instead of recursing.
    completed_ = true;
    if (OnComplete) OnComplete(success, result, manuscript);
}

} // namespace qv
