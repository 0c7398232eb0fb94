#pragma once
// Glasses: headwear whose anchors (transforms named "...center", "...leftear", "...rightear") sit on
// the nose bridge and the ears of the body after every update, the frame scaled by half the
// relative difference between the head's width and its own.
#include "avatar/wearables/DovinaHeadwear.h"

namespace qv {

class DovinaGlasses : public DovinaHeadwear {
public:
    static constexpr int CoeLandmarkIndex = 1616;
    static constexpr int LeftEarLandmarkIndex = 2511;
    static constexpr int RightEarLandmarkIndex = 923;

    DovinaGlasses(IDovinaWearableContext& context, engine::SkinnedMeshRenderer& renderer, std::shared_ptr<const ExtraValue> extraValue);

    // The anchors at or under root (the part's owner, which may hold the renderer further down);
    // the frame's width between the ears' parents. Nothing without bones.
    void FindAnchors(engine::Object& root);
    bool NeedBakedModifier() const override { return true; }
    void ApplyBakedModifier(DovinaModifierContext& modifierContext) override;
    // The frame's scale for a head width d between the ear vertices, the parent's world scale p and
    // the frame's own width w: ((d / p / w) - 1) / 2 + 1, or 1 without a width.
    static float ScaleFactor(float headWidth, float parentScale, float glassesWidth);
    float GlassesWidth() const { return _glassesWidth; }
    engine::Transform* CenterAnchor() const { return _centerAnchor.Get(); }

protected:
    void InitializeBones() override;

private:
    engine::Ref<engine::Transform> _centerAnchor, _leftEarAnchor, _rightEarAnchor;
    float _glassesWidth = 1.0f;
};

} // namespace qv
