#pragma once
// Gathers, during one avatar update, what bone deformations, face expressions and worn items want
// to change on scene transforms and blend-shape weights, and applies it in one pass on top of the
// pose animation left. A storing pass remembers each modified transform's local pose so that the
// next frame can put it back (Restore) before the changes are applied again. It also collects the
// body mask (body vertices hidden under worn items) and bakes the body's current vertices for the
// items that need them. Transforms and renderers are held through weak handles. Main thread only.
#include "avatar/motion/DovinaBlendShapeExpressionCache.h"
#include "avatar/context/DovinaDisposableScope.h"
#include "avatar/context/IDovinaModifierContext.h"
#include "avatarclient/metadata/DovinaMetadata.h"
#include "avatarclient/metadata/DovinaModifierExpression.h"
#include "engine/Matrix4x4.h"
#include "engine/Quaternion.h"
#include "engine/Ref.h"
#include "engine/Vector3.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {
class Object;
class Renderer;
class SkinnedMeshRenderer;
class Transform;
}

namespace qv {

class IDovinaDeformable;
class IDovinaModifierContextOwner;

class DovinaModifierContext final : public IDovinaModifierContext {
public:
    using Expression = DovinaExpression;
    using ModifierExpression = DovinaModifierExpression;

    struct Proxy {
        engine::Ref<engine::Transform> transform;
        engine::Vector3 lastPosition{0, 0, 0};
        engine::Vector3 lastScale{1, 1, 1};
        engine::Quaternion lastRotation = engine::Quaternion::Identity();
        bool hasPosition = false, hasScale = false, hasRotation = false;
        engine::Vector3 expressionPosition{0, 0, 0};
        engine::Vector3 expressionScale{1, 1, 1};
        engine::Quaternion expressionRotation = engine::Quaternion::Identity();
    };

    // Takes the restore bookkeeping and gives it back when disposed; the transforms are not touched.
    class ModifierContextStore {
    public:
        ModifierContextStore(DovinaModifierContext& context, bool clear);
        ~ModifierContextStore() { Dispose(); }
        ModifierContextStore(const ModifierContextStore&) = delete;
        ModifierContextStore& operator=(const ModifierContextStore&) = delete;
        void Dispose();

    private:
        DovinaModifierContext* context_;
        std::weak_ptr<int> alive_;
        std::vector<std::pair<std::shared_ptr<Proxy>, Expression>> _proxiesStores;
        bool _hasRestoreValue = false;
        std::int32_t _lastSyncedFrame = -1;
        bool disposed_ = false;
    };

    explicit DovinaModifierContext(IDovinaModifierContextOwner& owner);
    // Owning the owner's adapter.
    explicit DovinaModifierContext(std::unique_ptr<IDovinaModifierContextOwner> owner);
    ~DovinaModifierContext() override;
    DovinaModifierContext(const DovinaModifierContext&) = delete;
    DovinaModifierContext& operator=(const DovinaModifierContext&) = delete;

    // Starts a cycle: clears everything and takes the owner's current deformables; the scope's end
    // is End().
    DovinaDisposableScope Begin(bool needBodyMask) override;
    void End();
    void Clear() override;
    void ClearBaked() override;
    void ClearRestore() override;
    void Restore() override;
    // The store as a scope: closing it gives the bookkeeping back.
    DovinaDisposableScope Store(bool clear) override;
    std::unique_ptr<ModifierContextStore> StoreValues(bool clear);
    void Execute(bool storeLastTransform) override;

    // Null when either is missing or the expression changes nothing.
    std::shared_ptr<Proxy> AttachTransform(engine::Transform* transform, const Expression* expression);
    bool AttachTransform(engine::Transform* transform, const Expression& expression) override {
        return AttachTransform(transform, &expression) != nullptr;
    }
    void AttachBlendShape(engine::SkinnedMeshRenderer* target, int blendShapeIndex, int sourceBlendShapeIndex);
    void AttachJointMapping(engine::Transform* baseTransform, engine::Transform* targetTransform);
    // Throws std::out_of_range for an index outside the body's vertices.
    void AddBodyMask(const std::vector<std::int32_t>& indexes);

    bool NeedBodyMask() const { return _needBodyMask && _bodyMasks.has_value(); }
    const std::vector<bool>* BodyMasks() const { return _bodyMasks ? &*_bodyMasks : nullptr; }
    // The body's vertices in its current pose, baked at most once per cycle (renderer space).
    const std::vector<engine::Vector3>& BodyVertices();
    const std::vector<engine::Matrix4x4>& BodyBindPoses();
    const std::vector<engine::Ref<IDovinaDeformable>>& ActiveBehaviours() const { return activeBehaviours; }
    std::int32_t LastSyncedFrame() const { return _lastSyncedFrame; }
    bool HasRestoreValue() const { return _hasRestoreValue; }
    std::size_t ProxyCount() const { return _proxies.size(); }

    // With the owner's bone map and base indexes, no baked weights; a renderer that is not skinned is ignored.
    void RebuildBlendShapeExpressionCache(engine::Renderer* target) override;
    void BuildBlendShapeExpressionCache(engine::SkinnedMeshRenderer& target, const DovinaBlendShapeExpressionCache::IndexMap& blendShapeIndexMap,
                                        std::shared_ptr<const std::vector<float>> bakedBlendShapeWeights) override;
    void BodyChanged() override;

    // Named expressions under target's child key: its children named "_" + name.
    static std::vector<ModifierExpression> GetModifierTransforms(engine::Transform* target, const std::string& key);
    static std::vector<std::pair<Expression, engine::Transform*>> GetExpressions(const std::vector<ModifierExpression>& list,
                                                                                 IDovinaModifierContextOwner& context);
    static std::vector<DovinaMetadata::DeformationItem> GetDeformationItems(const std::vector<ModifierExpression>& list);

    static bool PositionEquals(const engine::Vector3& a, const engine::Vector3& b);
    static bool RotationEquals(const engine::Quaternion& a, const engine::Quaternion& b);

private:
    static std::uint64_t Key(const engine::Transform* transform);
    void RebuildProxiesArray();

    std::unique_ptr<IDovinaModifierContextOwner> ownedContext_;
    IDovinaModifierContextOwner* _context;
    DovinaBlendShapeExpressionCache _blendShapeExpressionCache;
    std::unordered_map<std::uint64_t, std::shared_ptr<Proxy>> _proxies;
    std::optional<std::vector<std::shared_ptr<Proxy>>> _proxiesArray;
    struct Follower {
        engine::Ref<engine::SkinnedMeshRenderer> renderer;
        int index;
    };
    std::vector<std::optional<std::vector<Follower>>> _blendshapeDeformers;
    std::vector<std::pair<engine::Ref<engine::Transform>, engine::Ref<engine::Transform>>> _jointMappings;
    bool _hasBlendShapeDeformers = false;
    std::optional<std::vector<engine::Vector3>> _bodyVertices;
    std::optional<std::vector<engine::Matrix4x4>> _bodyBindPoses;
    std::vector<engine::Ref<IDovinaDeformable>> activeBehaviours;
    bool _needBodyMask = false;
    std::optional<std::vector<bool>> _bodyMasks;
    std::int32_t _lastSyncedFrame = -1;
    bool _hasRestoreValue = false;
    static std::vector<std::int32_t> maskIndexCache;
    // Scopes and stores hold it weakly: one that outlives this context does nothing.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace qv
