#pragma once
// An avatar-platform character as a film actor. It makes the host "DovinaCharacterHost", hands the
// template's "definition" to the platform's kit, which downloads and assembles the live avatar
// ("Dovina Context" under the host); once the kit is done and the rig is prepared the actor is
// initialised, and ApplyQuorvaneSettings turns the avatar into a film actor. Main thread only.
#include "content/IDovinaActor.h"
#include "engine/Json.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Scene;
}

namespace qv {

class DovinaEvents;
class IDovinaCharacterLoader;
class IDovinaContext;
class IDovinaPlatform;

class DovinaActor : public IDovinaActor {
public:
    static constexpr const char* HOST_NAME = "DovinaCharacterHost";
    static constexpr float DEFAULT_CHARACTER_HEIGHT = 1.8f;
    // The avatar's size among the application's actors.
    static constexpr float HOST_SCALE = 1.68f;
    inline static const std::vector<std::string> maskedHumanBones{"LeftEye", "RightEye"};

    // Starts loading at once; the host exists from then on.
    DovinaActor(const engine::Json& characterTemplate, IDovinaPlatform& platform, engine::Scene& scene);
    ~DovinaActor() override;
    DovinaActor(const DovinaActor&) = delete;
    DovinaActor& operator=(const DovinaActor&) = delete;

    // The installed platform's actor; null, with the reason in `error`, when no platform is installed.
    static std::shared_ptr<IDovinaActor> Create(const engine::Json& characterTemplate, std::string& error);

    engine::Ref<DovinaEvents> loadEvents;
    engine::Ref<engine::Object> host;
    engine::Json characterTemplate;

    bool IsInitialized() const override { return initialized_; }
    float HeightScalar() const override { return heightScalar_; }
    float FootHeight() const override { return footHeight_; }
    // The kit's reason when its loader gave up; once built, the description's parts that did not
    // come from the platform.
    std::string LoadError() const override;
    engine::Object* HostObject() const override { return host.Get(); }
    engine::Object* AvatarObject() const override { return GetDovinaContextGO(); }
    // Film settings on the loaded avatar: probes and shadows, the face, gaze, contact shadow and
    // interaction rig, the avatar rebuilt without the eye bones, the host at the actors' size,
    // and the height measured. Once, after IsInitialized.
    void ApplyQuorvaneSettings() override;
    // Destroys the host when it still exists.
    void Destroy() override;

    engine::Object* GetDovinaContextGO() const;
    engine::Object* GetRootGO() const { return host.Get(); }
    void LogForActor(const std::string& text) const;

private:
    IDovinaContext* Context() const;
    engine::Routine WaitForAvatar();
    static engine::Routine PrepForRigSetup(engine::Ref<engine::Object> toPurge, std::vector<engine::Ref<engine::Object>> protectedObjects);
    void RebuildMaskedAvatar(engine::Object& avatar);
    void MeasureHeight(engine::Object& avatar);

    IDovinaCharacterLoader* loader_ = nullptr;
    engine::Ref<engine::Object> loaderObject_;
    // Watched by the kit's callbacks and the waiting routine, which live on the host and may
    // outlast the actor.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool initialized_ = false;
    bool settingsApplied_ = false;
    std::string missingParts_;
    float heightScalar_ = 1.0f;
    float footHeight_ = 0.0f;
};

} // namespace qv
