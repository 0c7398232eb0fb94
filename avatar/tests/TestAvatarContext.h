/*
 * Answers three context interfaces from plain public fields, which a test fills beforehand and
 * reads afterwards. Most calls either return a field or record their arguments or a count; the
 * facial calls also write blend shape weights to a real renderer. CombinedRenderer decides which
 * renderer that is, for applying expressions, clearing the face and opening a capture scope alike.
 * The scopes handed out undo their changes when disposed.
 */
#pragma once
// A stand-in for the live avatar context over a synthetic avatar: it answers what the combiner,
// the level-of-detail manager, the stickers and the room renderer ask of a context, and records
// what they do to it.
#include "avatar/stores/BlendShapeStore.h"
#include "avatar/stores/BoneStore.h"
#include "avatar/periphery/IDovinaCombinerContext.h"
#include "avatar/periphery/IDovinaLODManagedContext.h"
#include "avatar/periphery/IDovinaStickerContext.h"
#include "avatarclient/metadata/DovinaMetadata.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Renderer.h"
#include "engine/Transform.h"

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::test {

class TestAvatarContext : public engine::Component,
                          public IDovinaCombinerContext,
                          public IDovinaLODManagedContext,
                          public IDovinaStickerContext {
public:
    engine::Ref<engine::SkinnedMeshRenderer> body, combined;
    std::vector<engine::Ref<engine::SkinnedMeshRenderer>> worn;
    std::vector<engine::Transform*> bones;      // within a frame of the test only
    std::vector<engine::Transform*> references; // the reference pose
    engine::Ref<engine::Transform> head;
    std::vector<std::string> blendShapeNames;
    std::set<std::string> facial;
    std::unique_ptr<DovinaMetadata> metadata;
    std::string userId = "user-1";
    DovinaStickerPose pose;

    // What was done to it.
    DovinaLODFlags flags = DovinaLODFlags::None;
    // Counts of calls, not a state: attaching twice without detaching leaves 2 and 0.
    int maskAttached = 0, maskDetached = 0;
    int enabledSwitches = 0;
    bool contextEnabled = true;
    // Hold the arguments of the last BuildExpressionCache call that did not throw.
    std::unordered_map<std::string, int> cacheIndexes;
    std::vector<float> cacheWeights;
    int bodyCacheRebuilds = 0;
    std::vector<DovinaMetadata::BlendShapeItem> appliedExpressions;
    int captureScopes = 0, captureScopesClosed = 0;
    // Set by a test to make BuildExpressionCache throw, so the caller's failure path can be
    // exercised.
    bool failExpressionCache = false;

    engine::Transform* ContextTransform() const override { return &GetTransform(); }
    engine::SkinnedMeshRenderer* BodyRenderer() const override { return body.Get(); }
    std::vector<engine::SkinnedMeshRenderer*> WornItemRenderers() const override {
        std::vector<engine::SkinnedMeshRenderer*> out;
        // Keeps one entry for each worn item in order, so a reference that no longer resolves
        // shows up as null instead of being dropped.
        for (const auto& r : worn) out.push_back(r.Get());
        return out;
    }
    engine::Animator* AnimationComponent() const override { return nullptr; }
    DovinaDisposableScope StoreBodyBones() override {
        auto store = std::make_shared<BoneStore>(bones, references);
        auto scope = std::make_shared<DovinaDisposableScope>(store->Store());
        // The closure holds the store as well as its scope, so the store outlives this call and is
        // still there when the inner scope is disposed.
        return DovinaDisposableScope([store, scope] { scope->Dispose(); });
    }
    std::vector<engine::Transform*> BodyBones() const override { return bones; }
    void SetContextEnabled(bool enabled) override {
        contextEnabled = enabled;
        // Counts each call, even one that repeats the current value; switching off and on again
        // adds 2.
        ++enabledSwitches;
    }
    const std::vector<std::string>& BaseModelBlendShapeNames() const override { return blendShapeNames; }
    bool IsFacialExpression(const std::string& name) const override { return facial.count(name) > 0; }
    void BuildExpressionCache(engine::SkinnedMeshRenderer&, const std::unordered_map<std::string, int>& indexes,
                              const std::vector<float>& weights) override {
        // Thrown before anything is written, so the values recorded by an earlier call survive a
        // failure.
        if (failExpressionCache) throw std::runtime_error("expression cache failed");
        cacheIndexes = indexes;
        cacheWeights = weights;
    }
    void RebuildBodyExpressionCache() override { ++bodyCacheRebuilds; }
    void SetCombinedRenderer(engine::SkinnedMeshRenderer* renderer) override { combined = engine::Ref<engine::SkinnedMeshRenderer>(renderer); }

    DovinaLODFlags LODFlags() const override { return flags; }
    void SetLODFlags(DovinaLODFlags value) override { flags = value; }
    engine::Transform* LODHeadTransform() const override { return head.Get(); }
    // Falls back to the body until a combined renderer is set, so expressions work both before and
    // after combining. The result is null if neither reference resolves.
    engine::SkinnedMeshRenderer* CombinedRenderer() const override { return combined.Get() ? combined.Get() : body.Get(); }
    void AttachBlendShapeMask() override { ++maskAttached; }
    void DetachBlendShapeMask() override { ++maskDetached; }

    const DovinaMetadata* Metadata() const override { return metadata.get(); }
    std::string UserId() const override { return userId; }
    engine::Transform* AnimationTransform() const override { return &GetTransform(); }
    void ApplyFacialExpressions(const std::vector<DovinaMetadata::BlendShapeItem>& items) override {
        // Recorded before the renderer is checked, so a test sees the request even when there is
        // no mesh to apply it to.
        appliedExpressions = items;
        engine::SkinnedMeshRenderer* shown = CombinedRenderer();
        if (!shown || !shown->SharedMesh()) return;
        for (const auto& item : items) {
            // Mesh shapes are looked up with a prefix: an item named "smile" drives
            // "dovina.smile". Items the mesh lacks are skipped, and shapes not in the list keep
            // their weight.
            const int index = shown->SharedMesh()->GetBlendShapeIndex("dovina." + item.name);
            if (index >= 0) shown->SetBlendShapeWeight(index, item.value);
        }
    }
    // Hands back the stored pose and always succeeds; SetHumanPose only replaces that value and
    // moves no bones.
    bool GetHumanPose(DovinaStickerPose& out) const override {
        out = pose;
        return true;
    }
    void SetHumanPose(const DovinaStickerPose& value) override { pose = value; }
    std::optional<engine::Vector3> SnapshotHeadPosition() override {
        if (!head.Get()) return std::nullopt;
        return head.Get()->Position();
    }
    DovinaDisposableScope CreateCaptureScope(const std::function<void()>& initializer, bool resetFacialExpression) override {
        ++captureScopes;
        // The store is created and the pose copied before the face is reset and the initializer
        // runs, so both are taken from the state before the capture. Later steps must stay below
        // these two lines.
        auto shapes = std::make_shared<BlendShapeStore>(CombinedRenderer());
        const DovinaStickerPose saved = pose;
        if (resetFacialExpression) ResetFace();
        if (initializer) initializer();
        // The scope may outlive the context, so it holds a reference that is checked on closing.
        // If the context is gone, the shapes are still disposed, but the pose and the counter are
        // left alone.
        engine::Ref<TestAvatarContext> self(this);
        return DovinaDisposableScope([self, shapes, saved] {
            shapes->Dispose();
            if (TestAvatarContext* c = self.Get()) {
                c->pose = saved;
                ++c->captureScopesClosed;
            }
        });
    }

private:
    // Zeroes every blend shape of the shown mesh, not just the names listed in facial.
    void ResetFace() {
        engine::SkinnedMeshRenderer* shown = CombinedRenderer();
        if (!shown || !shown->SharedMesh()) return;
        for (int i = 0; i < shown->SharedMesh()->BlendShapeCount(); ++i) shown->SetBlendShapeWeight(i, 0.0f);
    }
};

} // namespace qv::test
