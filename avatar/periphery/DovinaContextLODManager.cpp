/*
 * Keeps a process-wide table of avatars and, each late frame, asks a policy which reductions each
 * live one should have. LateUpdate compares the answer with the flags stored on the context and
 * acts on differences only. Awake and OnDestroy decide which manager is recorded and whether Add
 * and Remove are accepted.
 */
#include "avatar/periphery/DovinaContextLODManager.h"

#include "engine/Log.h"
#include "engine/Renderer.h"

#include <algorithm>

namespace qv {

bool DovinaContextLODManager::_isDestroyed = false;
engine::Ref<DovinaContextLODManager> DovinaContextLODManager::_instance;

std::vector<DovinaLOD>& DovinaContextLODManager::Lods() {
    // A function-local static is built on first use, so registration doesn't depend on the
    // initialization order of other source files.
    static std::vector<DovinaLOD> lods;
    return lods;
}

DovinaDistanceBasedLODPolicy& DovinaContextLODManager::DistanceBasedLodPolicy() {
    static DovinaDistanceBasedLODPolicy policy(90.0f, 5.0f);
    return policy;
}

DovinaContextLODManager* DovinaContextLODManager::Instance() { return _instance.Get(); }

void DovinaContextLODManager::Awake() {
    if (DovinaContextLODManager* other = _instance.Get(); other && other != this) {
        // A second manager stays unrecorded, so its OnDestroy returns early and leaves the first
        // one in place.
        engine::Log::Error(AlreadyCreatedMessage);
        return;
    }
    _instance = engine::Ref<DovinaContextLODManager>(this);
    recorded_ = true;
    // A manager made after one was destroyed takes registrations again.
    _isDestroyed = false;
}

void DovinaContextLODManager::OnDestroy() {
    // The handle already reads empty while the component is destroyed.
    if (!recorded_) return;
    recorded_ = false;
    _isDestroyed = true;
    _instance = {};
}

bool DovinaContextLODManager::Contains(const IDovinaLODManagedContext* context) {
    auto& lods = Lods();
    // The null test keeps a null argument from matching an entry whose avatar is gone, since that
    // reference reads null too.
    return std::any_of(lods.begin(), lods.end(), [&](const DovinaLOD& lod) { return context && lod.context.Get() == context; });
}

std::size_t DovinaContextLODManager::Count() {
    auto& lods = Lods();
    std::erase_if(lods, [](const DovinaLOD& lod) { return !lod.context.Get(); });
    return lods.size();
}

void DovinaContextLODManager::Add(IDovinaLODManagedContext* context) {
    if (_isDestroyed || !context || Contains(context)) return;
    Lods().emplace_back(context);
}

void DovinaContextLODManager::Remove(IDovinaLODManagedContext* context) {
    if (_isDestroyed || !context) return;
    // Also sweeps out entries whose avatar no longer exists.
    std::erase_if(Lods(), [&](const DovinaLOD& lod) { return lod.context.Get() == context || !lod.context.Get(); });
}

IDovinaLODPolicy& DovinaContextLODManager::LODPolicy() const { return _LODPolicy ? *_LODPolicy : DistanceBasedLodPolicy(); }

void DovinaContextLODManager::LateUpdate() {
    engine::Camera* camera = useSceneMainCamera ? engine::Camera::Main() : mainCamera.Get();
    // Without a camera nothing is evaluated and the avatars keep their last flags.
    if (!camera) return;
    IDovinaLODPolicy& policy = LODPolicy();
    policy.Begin(*camera);
    for (const DovinaLOD& lod : Lods()) {
        IDovinaLODManagedContext* context = lod.context.Get();
        // Dead entries are skipped, not erased, because the table is being iterated.
        if (!context) continue;
        const DovinaLODFlags before = context->LODFlags();
        const DovinaLODFlags after = policy.GetLODFlag(*camera, lod);
        const bool shapesBefore = HasFlag(before, DovinaLODFlags::DisableBlendShapes);
        const bool shapesAfter = HasFlag(after, DovinaLODFlags::DisableBlendShapes);
        if (shapesBefore && !shapesAfter) context->DetachBlendShapeMask();
        if (!shapesBefore && shapesAfter) context->AttachBlendShapeMask();
        const bool lightBefore = HasFlag(before, DovinaLODFlags::LightweightSkinning);
        const bool lightAfter = HasFlag(after, DovinaLODFlags::LightweightSkinning);
        // Quality is written only when the flag flips: turning on sets one bone per vertex,
        // turning off returns to the quality stored in the entry.
        if (engine::SkinnedMeshRenderer* combined = context->CombinedRenderer(); combined && lightBefore != lightAfter) {
            combined->SetQuality(lightAfter ? engine::SkinQuality::Bone1 : lod.skinQuality);
        }
        context->SetLODFlags(after);
    }
    policy.End();
}

} // namespace qv
