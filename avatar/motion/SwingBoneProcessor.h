#pragma once
// Moves every node of every registered swing bone once per frame, all avatars in one parallel step
// over one flat set of buffers. The frame update lays out the buffers (anew after a membership
// change) and the per-frame rates; the late update runs the step on the engine's job pool, each
// hierarchy on one thread in slot order, and waits for it, so no other main-thread work runs while
// worker threads move transforms. Frames shorter than 0.008 s skip the step. One per process, on the
// object "SwingBones"; once destroyed none is made again. Main thread only.
#include "avatar/motion/SwingBoneProcessingJob.h"
#include "engine/Component.h"
#include "engine/JobPool.h"
#include "engine/Ref.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace engine {
class Transform;
}

namespace qv {

class SwingBone;

class SwingBoneProcessor : public engine::Component {
public:
    static constexpr double MIN_FRAME_TIME = 0.008;

    // Made on first use in the current scene; null once destroyed (or without a scene).
    static SwingBoneProcessor* Instance();
    static bool IsDestroyed() { return isDestroyed; }
    // For a program or test that starts a new scene after the last one shut down.
    static void AllowRecreation();
    // The pool the step runs on (null: the engine's shared one); the caller keeps it alive.
    static void SetJobPool(engine::JobPool* pool);

    static void Add(SwingBone* swingBone);
    static void Remove(SwingBone* swingBone);

    void SetVelocityScale(float scale);
    float VelocityScale() const { return velocityScale; }

    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    bool Scheduled() const { return scheduled; }
    std::size_t SwingBoneCount() const { return swingBones.size(); }
    std::size_t SlotCount() const { return _job.oldSwingBoneCount; }
    // Steps run so far (the late updates that moved the nodes).
    std::size_t StepCount() const { return steps_; }
    const SwingBoneProcessingJob& Job() const { return _job; }

private:
    void Register(SwingBone* swingBone);
    void Unregister(SwingBone* swingBone);
    // Completes a step still running from an earlier frame; false when it still runs.
    bool WaitForStep();
    void RebuildTransforms();

    static inline engine::Ref<SwingBoneProcessor> _instance;
    static inline bool isDestroyed = false;
    static inline engine::JobPool* pool_ = nullptr;

    std::vector<engine::Ref<SwingBone>> swingBones;
    float velocityScale = 1.0f;
    bool scheduled = false;
    SwingBoneProcessingJob _job;
    engine::JobPool::Handle handle_;
    std::optional<std::vector<engine::Ref<engine::Transform>>> _transforms;
    // Per registered swing bone at the last rebuild: its first slot and node count.
    std::vector<std::size_t> firstSlots_, nodeCounts_;
    // Slots by hierarchy root, each in ascending order: one work item each.
    std::vector<std::vector<std::size_t>> groups_;
    std::vector<engine::Transform*> live_;
    std::vector<float> _dragsBuffer, _angelDragsBuffer, _restoreDragsBuffer;
    std::vector<engine::Vector3> _parentPositionsBuffer;
    std::size_t steps_ = 0;
};

} // namespace qv
