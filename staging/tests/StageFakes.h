/*
 * Gives the tests small replacements for the interfaces that staging code asks for its
 * surroundings. FixedAspect and MapFaceRigBindings provide themselves on construction and withdraw
 * on destruction, so a test declares one before the code that needs it and keeps it in scope. The
 * actor instance and preview camera are handed over directly. Two helpers compare vectors and turn
 * a camera point into a view direction.
 */
#pragma once
// Stand-ins for the renderer, the content catalogue and the face rig that the stage talks to.
#include "staging/ActorData.h"
#include "staging/IActiveCameraSource.h"
#include "staging/IActorInstance.h"
#include "staging/IFaceRigBindings.h"

#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "content/CameraData.h"
#include "manuscript/IPreviewCamera.h"
#include "engine/Quaternion.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace qv::test {

inline constexpr float ASPECT_16_9 = 16.0f / 9.0f;
inline constexpr float ASPECT_9_16 = 9.0f / 16.0f;
inline constexpr float ASPECT_1_1 = 1.0f;

// Keep one alive at a time: the destructor provides null whatever was there before, so an inner
// one would leave an outer one withdrawn.
class FixedAspect : public IActiveCameraSource {
public:
    explicit FixedAspect(float ratio) : ratio(ratio) { IActiveCameraSource::Provide(this); }
    ~FixedAspect() override { IActiveCameraSource::Provide(nullptr); }
    float GetActiveRatio() const override { return ratio; }
    float ratio;
};

class FakeActorInstance : public IActorInstance {
public:
    bool active = true;
    float feetHeight = 0.0f;
    // When set, the height value is measured (for instance from a posed skeleton).
    std::function<float()> heightValue;
    int showCount = 0;

    bool IsActive() const override { return active; }
    void SetActive(bool value) override {
        // Counts changes from hidden to shown, not calls. As active starts true, a first
        // SetActive(true) adds nothing, while false followed by true adds one.
        if (value && !active) ++showCount;
        active = value;
    }
    float GetHeightValue() const override { return heightValue ? heightValue() : 1.0f; }
    float GetFeetHeight() const override { return feetHeight; }
};

class MapFaceRigBindings : public IFaceRigBindings {
public:
    MapFaceRigBindings() { IFaceRigBindings::Provide(this); }
    ~MapFaceRigBindings() override { IFaceRigBindings::Provide(nullptr); }
    std::map<std::pair<QCDCharacterType, std::string>, std::vector<std::string>> bound;
    std::vector<std::string> GetBoundNames(QCDCharacterType kind, const std::string& joint) const override {
        auto it = bound.find({kind, joint});
        // A joint without an entry is bound to its own name, so a test lists just the joints that
        // differ.
        return it == bound.end() ? std::vector<std::string>{joint} : it->second;
    }
};

class FakePreviewCamera : public IPreviewCamera {
public:
    // The scene owns the object and its camera, so it has to outlive this class.
    explicit FakePreviewCamera(engine::Scene& scene) {
        object = scene.CreateObject("PreviewCamera");
        camera = object->AddComponent<engine::Camera>();
    }
    engine::Transform* CameraTransform() override { return &object->GetTransform(); }
    engine::Camera* CameraComponent() override { return camera; }
    engine::Object* object;
    engine::Camera* camera;
};

// The direction a camera point looks along.
inline engine::Vector3 ViewDirection(const CameraData& point) {
    // Roll does not show in the result, since turning about the view axis leaves that axis in
    // place.
    return engine::Quaternion::Euler(point.Rotation) * engine::Vector3::Forward();
}

// The tolerance holds for each axis separately, not for the distance between the points.
inline void ExpectNear(const engine::Vector3& actual, const engine::Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace qv::test
