/*
 * Fits glasses to the head by finding their centre and ear anchors, tying these to face landmarks
 * and scaling the centre anchor on each baked update. The constructor finds the anchors and
 * measures the glasses' width once; InitializeBones and ApplyBakedModifier both depend on that
 * result. Each anchor is optional, but without a centre no scaling is done.
 */
#include "avatar/wearables/DovinaGlasses.h"

#include "avatar/context/DovinaModifierContext.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace qv {
namespace {

// Works on a lowercased copy, so the suffix must be given in lower case: "Frame_LeftEar" ends with
// "leftear".
bool EndsWith(std::string name, std::string_view suffix) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

DovinaGlasses::DovinaGlasses(IDovinaWearableContext& context, engine::SkinnedMeshRenderer& renderer, std::shared_ptr<const ExtraValue> extra)
    : DovinaHeadwear(context, renderer, std::move(extra)) {
    FindAnchors(renderer.GetObject());
}

void DovinaGlasses::FindAnchors(engine::Object& root) {
    _centerAnchor = {};
    _leftEarAnchor = {};
    _rightEarAnchor = {};
    // This width stays in force unless both ear anchors and their parents are found.
    _glassesWidth = 1.0f;
    const engine::SkinnedMeshRenderer* renderer = WearableRenderer();
    if (!renderer || renderer->BoneCount() == 0) return;
    std::vector<engine::Transform*> stack = {&root.GetTransform()};
    while (!stack.empty()) {
        engine::Transform* t = stack.back();
        stack.pop_back();
        // Skipping an inactive object also skips everything below it, since its children are not
        // pushed.
        if (!t->GetObject().ActiveInHierarchy()) continue;
        const std::string& name = t->GetObject().Name();
        if (EndsWith(name, "center")) _centerAnchor = engine::Ref<engine::Transform>(t);
        else if (EndsWith(name, "leftear")) _leftEarAnchor = engine::Ref<engine::Transform>(t);
        else if (EndsWith(name, "rightear")) _rightEarAnchor = engine::Ref<engine::Transform>(t);
        const auto& children = t->Children();
        // Pushed in reverse so that children are visited in their own order; of several matching
        // names the last visited wins.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    const engine::Transform* left = _leftEarAnchor.Get();
    const engine::Transform* right = _rightEarAnchor.Get();
    // The width is measured between the anchors' parents, not between the anchors themselves.
    if (left && right && left->Parent() && right->Parent()) _glassesWidth = (left->Parent()->Position() - right->Parent()->Position()).Magnitude();
}

float DovinaGlasses::ScaleFactor(float headWidth, float parentScale, float glassesWidth) {
    if (!(glassesWidth > 0) || parentScale == 0) return 1.0f;
    // Applies half of the difference in width: a head of 0.18 at parent scale 1 and glasses of
    // 0.15 have a ratio of 1.2, which gives 1.1.
    return ((headWidth / parentScale / glassesWidth) - 1.0f) * 0.5f + 1.0f;
}

void DovinaGlasses::InitializeBones() {
    DovinaHeadwear::InitializeBones();
    if (_centerAnchor.Get()) _vertexBoneMap.emplace_back(CoeLandmarkIndex, _centerAnchor);
    if (_leftEarAnchor.Get()) _vertexBoneMap.emplace_back(LeftEarLandmarkIndex, _leftEarAnchor);
    if (_rightEarAnchor.Get()) _vertexBoneMap.emplace_back(RightEarLandmarkIndex, _rightEarAnchor);
}

void DovinaGlasses::ApplyBakedModifier(DovinaModifierContext& modifierContext) {
    engine::Transform* center = _centerAnchor.Get();
    // Clears the factor of the previous update before the base class runs, so scales do not build
    // up.
    if (center) center->SetLocalScale({1, 1, 1});
    DovinaHeadwear::ApplyBakedModifier(modifierContext);
    if (!center) return;
    const auto& vertices = modifierContext.BodyVertices();
    // Checking the larger index covers both ear lookups below.
    if (static_cast<std::size_t>(std::max(LeftEarLandmarkIndex, RightEarLandmarkIndex)) >= vertices.size()) {
        throw std::out_of_range("the body has no ear vertices for the glasses");
    }
    const float d = (vertices[RightEarLandmarkIndex] - vertices[LeftEarLandmarkIndex]).Magnitude();
    const engine::Object* object = owner.Get();
    const engine::Transform* parent = object ? object->GetTransform().Parent() : nullptr;
    // Only the x scale is used, and an item without a parent counts as unscaled.
    const float p = parent ? parent->LossyScale().x : 1.0f;
    const float f = ScaleFactor(d, p, _glassesWidth);
    center->SetLocalScale({f, f, f});
}

} // namespace qv
