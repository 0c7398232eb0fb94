#include "avatar/context/DovinaModifierContext.h"

#include "avatar/wearables/IDovinaDeformable.h"
#include "avatar/context/IDovinaModifierContextOwner.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Time.h"
#include "engine/Transform.h"

#include <stdexcept>

namespace qv {

std::vector<std::int32_t> DovinaModifierContext::maskIndexCache;

namespace {

std::int32_t CurrentFrame() { return static_cast<std::int32_t>(engine::Time::FrameCount()); }

} // namespace

bool DovinaModifierContext::PositionEquals(const engine::Vector3& a, const engine::Vector3& b) {
    return (a - b).SqrMagnitude() < 9.99999944e-11f;
}

bool DovinaModifierContext::RotationEquals(const engine::Quaternion& a, const engine::Quaternion& b) {
    return engine::Quaternion::Dot(a, b) > 0.999999f;
}

std::uint64_t DovinaModifierContext::Key(const engine::Transform* transform) {
    const engine::HandleId id = transform->GetObject().Handle();
    return (static_cast<std::uint64_t>(id.slot) << 32) | id.generation;
}

DovinaModifierContext::DovinaModifierContext(std::unique_ptr<IDovinaModifierContextOwner> owner) : DovinaModifierContext(*owner) {
    ownedContext_ = std::move(owner);
}

DovinaModifierContext::~DovinaModifierContext() = default;

DovinaModifierContext::DovinaModifierContext(IDovinaModifierContextOwner& owner) : _context(&owner) {
    const engine::SkinnedMeshRenderer* body = owner.ModifierBodyRenderer();
    const engine::Mesh* mesh = body ? body->SharedMesh() : nullptr;
    _blendshapeDeformers.resize(mesh ? static_cast<std::size_t>(mesh->BlendShapeCount()) : 0);
}

DovinaDisposableScope DovinaModifierContext::Begin(bool needBodyMask) {
    _needBodyMask = needBodyMask;
    Clear();
    for (IDovinaDeformable* deformable : _context->ModifierDeformables()) activeBehaviours.emplace_back(deformable);
    if (needBodyMask) {
        const engine::SkinnedMeshRenderer* body = _context->ModifierBodyRenderer();
        const engine::Mesh* mesh = body ? body->SharedMesh() : nullptr;
        _bodyMasks.emplace(mesh ? static_cast<std::size_t>(mesh->VertexCount()) : 0, false);
    }
    std::weak_ptr<int> alive = alive_;
    return DovinaDisposableScope([this, alive] {
        if (!alive.expired()) End();
    });
}

void DovinaModifierContext::Clear() {
    _lastSyncedFrame = -1;
    _proxies.clear();
    activeBehaviours.clear();
    _hasRestoreValue = false;
    _hasBlendShapeDeformers = false;
    for (auto& followers : _blendshapeDeformers) {
        if (followers) followers->clear();
    }
    _jointMappings.clear();
    _proxiesArray.reset();
    _bodyVertices.reset();
    _bodyBindPoses.reset();
}

void DovinaModifierContext::ClearBaked() {
    _bodyVertices.reset();
    _bodyBindPoses.reset();
}

void DovinaModifierContext::ClearRestore() {
    _hasRestoreValue = false;
    _lastSyncedFrame = -1;
}

void DovinaModifierContext::RebuildProxiesArray() {
    if (_proxiesArray) return;
    _proxiesArray.emplace();
    _proxiesArray->reserve(_proxies.size());
    for (const auto& [key, proxy] : _proxies) _proxiesArray->push_back(proxy);
}

std::shared_ptr<DovinaModifierContext::Proxy> DovinaModifierContext::AttachTransform(engine::Transform* transform, const Expression* expression) {
    if (!transform || !expression) return nullptr;
    const bool moves = !PositionEquals(expression->position, {0, 0, 0});
    const bool rotates = !RotationEquals(expression->rotation, engine::Quaternion::Identity());
    const bool scales = !PositionEquals(expression->scale, {1, 1, 1});
    if (!moves && !rotates && !scales) return nullptr;
    auto& proxy = _proxies[Key(transform)];
    if (!proxy) {
        proxy = std::make_shared<Proxy>();
        proxy->transform = engine::Ref<engine::Transform>(transform);
        _proxiesArray.reset();
    }
    if (moves) proxy->hasPosition = true;
    if (rotates) proxy->hasRotation = true;
    if (scales) proxy->hasScale = true;
    proxy->expressionPosition = proxy->expressionPosition + expression->position;
    proxy->expressionScale = engine::Vector3::Scale(proxy->expressionScale, expression->scale);
    proxy->expressionRotation = proxy->expressionRotation * expression->rotation;
    return proxy;
}

void DovinaModifierContext::AttachBlendShape(engine::SkinnedMeshRenderer* target, int blendShapeIndex, int sourceBlendShapeIndex) {
    if (sourceBlendShapeIndex < 0 || static_cast<std::size_t>(sourceBlendShapeIndex) >= _blendshapeDeformers.size()) return;
    auto& followers = _blendshapeDeformers[static_cast<std::size_t>(sourceBlendShapeIndex)];
    if (!followers) followers.emplace();
    followers->push_back({engine::Ref<engine::SkinnedMeshRenderer>(target), blendShapeIndex});
    _hasBlendShapeDeformers = true;
}

void DovinaModifierContext::AttachJointMapping(engine::Transform* baseTransform, engine::Transform* targetTransform) {
    _jointMappings.emplace_back(engine::Ref<engine::Transform>(baseTransform), engine::Ref<engine::Transform>(targetTransform));
}

void DovinaModifierContext::AddBodyMask(const std::vector<std::int32_t>& indexes) {
    if (!_bodyMasks) return;
    auto& masks = *_bodyMasks;
    for (std::int32_t i : indexes) {
        if (i < 0 || static_cast<std::size_t>(i) >= masks.size()) {
            throw std::out_of_range("body-mask vertex " + std::to_string(i) + " outside the body's " + std::to_string(masks.size()));
        }
        masks[static_cast<std::size_t>(i)] = true;
    }
}

void DovinaModifierContext::Execute(bool storeLastTransform) {
    if ((_context->ModifierLODFlags() & DovinaLODFlags::DisableBlendShapes) == DovinaLODFlags::None) _blendShapeExpressionCache.Execute();
    const std::int32_t frame = CurrentFrame();
    if (_context->LastUpdatedFrame() != frame || _lastSyncedFrame == frame) Restore();
    RebuildProxiesArray();

    if (_hasBlendShapeDeformers) {
        const engine::SkinnedMeshRenderer* body = _context->ModifierBodyRenderer();
        for (std::size_t k = 0; body && k < _blendshapeDeformers.size(); ++k) {
            const auto& followers = _blendshapeDeformers[k];
            if (!followers || followers->empty()) continue;
            const float w = body->GetBlendShapeWeight(static_cast<int>(k));
            for (const Follower& follower : *followers) {
                if (auto* renderer = follower.renderer.Get()) renderer->SetBlendShapeWeight(follower.index, w);
            }
        }
    }

    for (const auto& proxy : *_proxiesArray) {
        engine::Transform* transform = proxy->transform.Get();
        if (!transform) continue;
        const engine::Vector3 p = transform->LocalPosition();
        const engine::Quaternion q = transform->LocalRotation();
        const engine::Vector3 s = transform->LocalScale();
        if (proxy->hasPosition) {
            if (storeLastTransform) proxy->lastPosition = p;
            transform->SetLocalPosition(p + proxy->expressionPosition);
        }
        if (proxy->hasRotation) {
            if (storeLastTransform) proxy->lastRotation = q;
            transform->SetLocalRotation(q * proxy->expressionRotation);
        }
        if (proxy->hasScale) {
            if (storeLastTransform) proxy->lastScale = s;
            transform->SetLocalScale(engine::Vector3::Scale(s, proxy->expressionScale));
        }
    }

    for (const auto& [base, target] : _jointMappings) {
        const engine::Transform* b = base.Get();
        engine::Transform* t = target.Get();
        if (!b || !t) continue;
        t->SetLocalPosition(b->LocalPosition());
        t->SetLocalRotation(b->LocalRotation());
        t->SetLocalScale(b->LocalScale());
    }

    if (storeLastTransform) {
        _lastSyncedFrame = frame;
        _hasRestoreValue = true;
    }
}

void DovinaModifierContext::Restore() {
    if (!_hasRestoreValue) return;
    RebuildProxiesArray();
    for (const auto& proxy : *_proxiesArray) {
        engine::Transform* transform = proxy->transform.Get();
        if (!transform) continue;
        if (proxy->hasPosition) transform->SetLocalPosition(proxy->lastPosition);
        if (proxy->hasRotation) transform->SetLocalRotation(proxy->lastRotation);
        if (proxy->hasScale) transform->SetLocalScale(proxy->lastScale);
    }
}

DovinaModifierContext::ModifierContextStore::ModifierContextStore(DovinaModifierContext& context, bool clear)
    : context_(&context), alive_(context.alive_), _hasRestoreValue(context._hasRestoreValue), _lastSyncedFrame(context._lastSyncedFrame) {
    _proxiesStores.reserve(context._proxies.size());
    for (const auto& [key, proxy] : context._proxies) {
        _proxiesStores.push_back({proxy, Expression{proxy->lastPosition, proxy->lastScale, proxy->lastRotation}});
    }
    if (clear) context.ClearRestore();
}

void DovinaModifierContext::ModifierContextStore::Dispose() {
    if (disposed_) return;
    disposed_ = true;
    // A store kept past its modifier context has nothing left to give back.
    if (alive_.expired()) return;
    context_->_hasRestoreValue = _hasRestoreValue;
    context_->_lastSyncedFrame = _lastSyncedFrame;
    for (const auto& [proxy, last] : _proxiesStores) {
        proxy->lastPosition = last.position;
        proxy->lastScale = last.scale;
        proxy->lastRotation = last.rotation;
    }
}

std::unique_ptr<DovinaModifierContext::ModifierContextStore> DovinaModifierContext::StoreValues(bool clear) {
    return std::make_unique<ModifierContextStore>(*this, clear);
}

DovinaDisposableScope DovinaModifierContext::Store(bool clear) {
    std::shared_ptr<ModifierContextStore> store = StoreValues(clear);
    return DovinaDisposableScope([store] { store->Dispose(); });
}

void DovinaModifierContext::End() {
    if (_needBodyMask && _bodyMasks) {
        engine::SkinnedMeshRenderer* body = _context->ModifierBodyRenderer();
        engine::Mesh* mesh = body ? body->SharedMesh() : nullptr;
        const auto& triangles = _context->OriginalTriangles();
        if (mesh && _context->UsesBodyMaskTexture()) {
            _context->UpdateBodyMaskTexture(*_bodyMasks, triangles, mesh->Uv());
        } else if (mesh) {
            const auto& masks = *_bodyMasks;
            auto hidden = [&](std::uint32_t v) { return v < masks.size() && masks[v]; };
            for (std::size_t sub = 0; sub < triangles.size(); ++sub) {
                const auto& list = triangles[sub];
                if (maskIndexCache.size() < list.size()) maskIndexCache.resize(list.size());
                std::size_t count = 0;
                for (std::size_t t = 0; t + 2 < list.size(); t += 3) {
                    if (hidden(list[t]) && hidden(list[t + 1]) && hidden(list[t + 2])) continue;
                    for (int c = 0; c < 3; ++c) maskIndexCache[count++] = static_cast<std::int32_t>(list[t + static_cast<std::size_t>(c)]);
                }
                std::vector<std::uint32_t> kept(count);
                for (std::size_t i = 0; i < count; ++i) kept[i] = static_cast<std::uint32_t>(maskIndexCache[i]);
                mesh->SetTriangles(std::move(kept), static_cast<int>(sub));
            }
        }
    }
    _bodyMasks.reset();
    _lastSyncedFrame = -1;
}

const std::vector<engine::Vector3>& DovinaModifierContext::BodyVertices() {
    if (_bodyVertices) return *_bodyVertices;
    _bodyVertices.emplace();
    if (const engine::SkinnedMeshRenderer* body = _context->ModifierBodyRenderer()) {
        engine::Mesh baked("Baked Body");
        body->BakeMesh(baked);
        _bodyVertices = baked.Vertices();
    }
    return *_bodyVertices;
}

const std::vector<engine::Matrix4x4>& DovinaModifierContext::BodyBindPoses() {
    if (_bodyBindPoses) return *_bodyBindPoses;
    _bodyBindPoses.emplace();
    const engine::SkinnedMeshRenderer* body = _context->ModifierBodyRenderer();
    if (body && body->SharedMesh()) _bodyBindPoses = body->SharedMesh()->Bindposes();
    return *_bodyBindPoses;
}

void DovinaModifierContext::RebuildBlendShapeExpressionCache(engine::Renderer* target) {
    auto* skinned = dynamic_cast<engine::SkinnedMeshRenderer*>(target);
    if (!skinned) return;
    _blendShapeExpressionCache.Build(*skinned, _context->ModifierBonesMap(), _context->BaseBlendShapeIndexes(), nullptr);
}

void DovinaModifierContext::BuildBlendShapeExpressionCache(engine::SkinnedMeshRenderer& target,
                                                           const DovinaBlendShapeExpressionCache::IndexMap& blendShapeIndexMap,
                                                           std::shared_ptr<const std::vector<float>> bakedBlendShapeWeights) {
    _blendShapeExpressionCache.Build(target, _context->ModifierBonesMap(), blendShapeIndexMap, std::move(bakedBlendShapeWeights));
}

void DovinaModifierContext::BodyChanged() {
    engine::SkinnedMeshRenderer* body = _context->ModifierBodyRenderer();
    const engine::Mesh* mesh = body ? body->SharedMesh() : nullptr;
    // Followers name shapes of the old mesh by index: they go, and the next pass attaches anew.
    _blendshapeDeformers.clear();
    _blendshapeDeformers.resize(mesh ? static_cast<std::size_t>(mesh->BlendShapeCount()) : 0);
    _hasBlendShapeDeformers = false;
    RebuildBlendShapeExpressionCache(body);
}

std::vector<DovinaModifierContext::ModifierExpression> DovinaModifierContext::GetModifierTransforms(engine::Transform* target,
                                                                                                    const std::string& key) {
    std::vector<ModifierExpression> out;
    if (!target) return out;
    engine::Transform* holder = nullptr;
    for (std::size_t i = 0; i < target->ChildCount(); ++i) {
        engine::Transform* child = target->GetChild(i);
        if (child && child->GetObject().Name() == key) {
            holder = child;
            break;
        }
    }
    if (!holder) return out;
    for (std::size_t i = 0; i < holder->ChildCount(); ++i) {
        engine::Transform* child = holder->GetChild(i);
        if (!child) continue;
        const std::string& name = child->GetObject().Name();
        if (name.empty() || name[0] != '_') continue;
        out.push_back({name.substr(1), Expression{child->LocalPosition(), child->LocalScale(), child->LocalRotation()}});
    }
    return out;
}

std::vector<std::pair<DovinaModifierContext::Expression, engine::Transform*>> DovinaModifierContext::GetExpressions(
    const std::vector<ModifierExpression>& list, IDovinaModifierContextOwner& context) {
    std::vector<std::pair<Expression, engine::Transform*>> out;
    const auto& bones = context.ModifierBonesMap();
    for (const auto& entry : list) {
        engine::Transform* transform = nullptr;
        if (entry.name == "root") {
            transform = context.ModifierRootTransform();
        } else if (auto it = bones.find(entry.name); it != bones.end()) {
            transform = it->second;
        }
        if (transform) out.emplace_back(entry.expression, transform);
    }
    return out;
}

std::vector<DovinaMetadata::DeformationItem> DovinaModifierContext::GetDeformationItems(const std::vector<ModifierExpression>& list) {
    std::vector<DovinaMetadata::DeformationItem> out;
    for (const auto& entry : list) {
        DovinaMetadata::DeformationItem item(entry.name == "root" ? std::string("@") : entry.name);
        const engine::Vector3 euler = entry.expression.rotation.EulerAngles();
        item.positionX = entry.expression.position.x, item.positionY = entry.expression.position.y, item.positionZ = entry.expression.position.z;
        item.rotationX = euler.x, item.rotationY = euler.y, item.rotationZ = euler.z;
        item.scaleX = entry.expression.scale.x, item.scaleY = entry.expression.scale.y, item.scaleZ = entry.expression.scale.z;
        out.push_back(std::move(item));
    }
    return out;
}

} // namespace qv
