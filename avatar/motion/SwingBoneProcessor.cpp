/*
 * Gathers the nodes of the registered swing bones into contiguous slots and steps them together on
 * worker threads. Add and Remove change the membership list and drop _transforms, which marks the
 * slot layout as stale until an Update rebuilds it. Update then works out the rates and sets
 * scheduled; LateUpdate copies rates and parent positions into the job and runs it. The slot
 * tables match swingBones by index only while _transforms is set.
 */
#include "avatar/motion/SwingBoneProcessor.h"

#include "avatar/motion/SwingBone.h"
#include "engine/Log.h"
#include "engine/Mathf.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/Transform.h"

#include <algorithm>
#include <unordered_map>

namespace qv {

SwingBoneProcessor* SwingBoneProcessor::Instance() {
    if (isDestroyed) return nullptr;
    if (SwingBoneProcessor* live = _instance.Get()) return live;
    engine::Scene* scene = engine::Scene::Current();
    if (!scene) return nullptr;
    engine::Object* host = scene->CreateObject("SwingBones");
    SwingBoneProcessor* processor = host ? host->AddComponent<SwingBoneProcessor>() : nullptr;
    _instance = processor;
    return processor;
}

void SwingBoneProcessor::AllowRecreation() {
    isDestroyed = false;
    _instance = nullptr;
}

void SwingBoneProcessor::SetJobPool(engine::JobPool* pool) { pool_ = pool; }

void SwingBoneProcessor::Add(SwingBone* swingBone) {
    if (SwingBoneProcessor* p = Instance(); p && swingBone) p->Register(swingBone);
}

void SwingBoneProcessor::Remove(SwingBone* swingBone) {
    if (isDestroyed || !swingBone) return;
    // Uses _instance, not Instance(), so that disabling a bone does not create a processor.
    if (SwingBoneProcessor* p = _instance.Get()) p->Unregister(swingBone);
}

bool SwingBoneProcessor::WaitForStep() {
    if (!handle_.Valid()) return true;
    if (!handle_.Complete()) return false;
    handle_ = {};
    return true;
}

void SwingBoneProcessor::Register(SwingBone* swingBone) {
    WaitForStep();
    const bool known = std::any_of(swingBones.begin(), swingBones.end(), [&](const auto& r) { return r.Get() == swingBone; });
    if (!known) swingBones.emplace_back(swingBone);
    // Dropped even for a known bone, because Start registers a second time to get slots for its
    // new nodes. A step still running works from live_, groups_ and _job, which stay untouched
    // here.
    _transforms.reset();
}

void SwingBoneProcessor::Unregister(SwingBone* swingBone) {
    WaitForStep();
    std::erase_if(swingBones, [&](const auto& r) { return r.Get() == swingBone || !r.Get(); });
    _transforms.reset();
}

void SwingBoneProcessor::SetVelocityScale(float scale) {
    velocityScale = scale;
    // Update and LateUpdate do not refresh these slots, so the current layout is changed here; a
    // later rebuild takes the stored value.
    if (!_job.velocityScales.empty()) std::fill(_job.velocityScales.begin(), _job.velocityScales.end(), scale);
}

void SwingBoneProcessor::RebuildTransforms() {
    std::erase_if(swingBones, [](const auto& r) { return !r.Get(); });
    std::size_t n = 0;
    for (const auto& r : swingBones) n += r.Get()->nodes.size();
    _job.InitializeBuffer(n);
    std::vector<engine::Ref<engine::Transform>> transforms;
    transforms.reserve(n);
    firstSlots_.clear();
    nodeCounts_.clear();
    groups_.clear();
    std::unordered_map<const engine::Transform*, std::size_t> groupOfRoot;
    for (const auto& r : swingBones) {
        SwingBone& bone = *r.Get();
        const std::size_t first = transforms.size();
        // Bones with 3 and 2 nodes get first slots 0 and 3, so the second bone's node 1 is in slot
        // 4.
        firstSlots_.push_back(first);
        nodeCounts_.push_back(bone.nodes.size());
        for (std::size_t i = 0; i < bone.nodes.size(); ++i) {
            const std::size_t s = first + i;
            _job.initRotations[s] = bone.task.initRotations[i];
            // History comes from the bone's task, as Reset left it, not from the previous buffers,
            // so a rebuild restarts it.
            _job.lastRotations[s] = bone.task.lastRotations[i];
            _job.lastPositions[s] = bone.task.lastPositions[i];
            _job.velocityScales[s] = velocityScale;
            transforms.push_back(bone.nodes[i].transform);
            // Transforms of one hierarchy depend on each other: one thread, in slot order.
            const engine::Transform* t = bone.nodes[i].transform.Get();
            const engine::Transform* root = t ? const_cast<engine::Transform*>(t)->Root() : nullptr;
            // If those two bones share a root, one group holds slots 0 to 4; otherwise one holds 0
            // to 2 and another 3 to 4.
            auto [it, added] = groupOfRoot.try_emplace(root, groups_.size());
            if (added) groups_.emplace_back();
            groups_[it->second].push_back(s);
        }
    }
    _transforms = std::move(transforms);
    _dragsBuffer.assign(_job.oldSwingBoneCount, 0.0f);
    _angelDragsBuffer.assign(_job.oldSwingBoneCount, 0.0f);
    _restoreDragsBuffer.assign(_job.oldSwingBoneCount, 0.0f);
    _parentPositionsBuffer.assign(_job.oldSwingBoneCount, engine::Vector3::Zero());
}

void SwingBoneProcessor::Update() {
    if (static_cast<double>(engine::Time::DeltaTime()) < MIN_FRAME_TIME) return;
    // A step that overran its late update is still moving the nodes.
    if (!WaitForStep()) return;
    if (!_transforms) RebuildTransforms();
    scheduled = true;
    const float dt = engine::Time::SmoothDeltaTime();
    for (std::size_t k = 0; k < swingBones.size() && k < firstSlots_.size(); ++k) {
        const std::size_t c = firstSlots_[k], m = nodeCounts_[k];
        SwingBone* bone = swingBones[k].Get();
        const SwingBoneNode* root = bone ? bone->rootNode() : nullptr;
        if (!root || bone->Disabled()) {
            // Clearing drag alone is enough: Execute tests it before it uses the other rates.
            std::fill_n(_dragsBuffer.begin() + static_cast<std::ptrdiff_t>(c), m, 0.0f);
            continue;
        }
        // Slerp factors, held to 0..1: with the default rates and a 0.02 s frame, angle drag is
        // 0.6, drag 0.1 and restore drag 1, which goes all the way to the rest rotation.
        const float a = engine::Mathf::Clamp01(root->angelDrag * dt);
        const float d = engine::Mathf::Clamp01(root->drag * dt);
        const float r = engine::Mathf::Clamp01(root->restoreDrag * dt);
        for (std::size_t j = 0; j < m; ++j) {
            _angelDragsBuffer[c + j] = a;
            _dragsBuffer[c + j] = d;
            _restoreDragsBuffer[c + j] = r;
        }
    }
}

void SwingBoneProcessor::LateUpdate() {
    if (!scheduled) return;
    scheduled = false;
    // A bone added or removed since Update has made the layout stale, so this frame's step is
    // dropped.
    if (!_transforms) return;
    // World positions after this frame's animation, as the nodes themselves are read.
    for (std::size_t k = 0; k < swingBones.size() && k < firstSlots_.size(); ++k) {
        SwingBone* bone = swingBones[k].Get();
        if (!bone || nodeCounts_[k] == 0) continue;
        engine::Transform& own = bone->GetTransform();
        const engine::Vector3 self = own.Position();
        const engine::Vector3 parent = own.Parent() ? own.Parent()->Position() : self;
        const std::size_t c = firstSlots_[k];
        // The first node swings about the bone's parent; the nodes below it all use the bone's own
        // position.
        for (std::size_t j = 0; j < nodeCounts_[k]; ++j) _parentPositionsBuffer[c + j] = j == 0 ? parent : self;
    }
    std::copy(_angelDragsBuffer.begin(), _angelDragsBuffer.end(), _job.angelDrags.begin());
    std::copy(_dragsBuffer.begin(), _dragsBuffer.end(), _job.drags.begin());
    std::copy(_restoreDragsBuffer.begin(), _restoreDragsBuffer.end(), _job.restoreDrags.begin());
    std::copy(_parentPositionsBuffer.begin(), _parentPositionsBuffer.end(), _job.parentPositions.begin());
    live_.resize(_transforms->size());
    // References are resolved before the workers start, so the job handles plain pointers; a
    // transform that is gone becomes null and its slot is skipped.
    for (std::size_t s = 0; s < live_.size(); ++s) live_[s] = (*_transforms)[s].Get();
    engine::JobPool& pool = pool_ ? *pool_ : engine::JobPool::Shared();
    handle_ = pool.Schedule(groups_.size(), [this](std::size_t g) {
        for (std::size_t s : groups_[g]) {
            if (engine::Transform* t = live_[s]) _job.Execute(s, *t);
        }
    });
    ++steps_;
    // If this returns false the handle is kept, and the next Update that gets that far asks again
    // before it touches the buffers.
    WaitForStep();
}

void SwingBoneProcessor::OnDestroy() {
    WaitForStep();
    // From here on Remove returns early and Add gets no instance, so swing bones disabled or
    // enabled later neither reach this object nor make a new one.
    isDestroyed = true;
    _instance = nullptr;
    _transforms.reset();
    _job.Release();
    swingBones.clear();
}

} // namespace qv
