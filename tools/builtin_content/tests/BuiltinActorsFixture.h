#pragma once
// Tests that put the built-in characters on a stage: records loaded from the packed assets through
// the real loaders and instantiated as the program does, and the arms-forward clip interactions use.
#include "animation/actors/BuiltinActorDecorator.h"
#include "content/ActorContent.h"
#include "content/ContentMeta.h"
#include "content/tests/DatabaseTestUtil.h"
#include "engine/Animator.h"
#include "engine/AnimatorController.h"
#include "engine/Camera.h"
#include "engine/PngCodec.h"
#include "engine/Light.h"
#include "engine/Texture.h"
#include "engine/tests/RenderTestUtil.h"
#include "host/files/InternalFileHandle.h"
#include "tools/builtin_content/BuiltinContent.h"
#include "tools/builtin_content/HumanoidActor.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace qv {
class InteractionsRigManager;
}

namespace qv::test {

// Both arms held forward and bent a little, as an interaction's clip holds them before the rig
// corrects them; the rest of the body in its bind pose. `seconds` long, looping.
inline std::shared_ptr<engine::AnimatorController> ReachClip(const std::string& name, float seconds) {
    using engine::Json;
    Json curves = Json::array();
    auto rotate = [&](const std::string& bone, const engine::Vector3& euler) {
        const engine::Quaternion q = engine::Quaternion::Euler(euler);
        const char* axes[] = {"x", "y", "z", "w"};
        for (int i = 0; i < 4; ++i) {
            curves.push_back({{"path", tools::HumanoidBonePath(bone)},
                              {"property", std::string("localRotation.") + axes[i]},
                              {"keys", {{0, q[static_cast<std::size_t>(i)]}}}});
        }
    };
    rotate("L_Shoulder_Jnt_00", {-70, 0, -10});
    rotate("R_Shoulder_Jnt_00", {-70, 0, 10});
    rotate("L_Elbow_Jnt_00", {-25, 0, 0});
    rotate("R_Elbow_Jnt_00", {-25, 0, 0});
    Json json = {{"name", name},
                 {"clips", {{{"name", name}, {"length", seconds}, {"loop", true}, {"curves", curves}}}},
                 {"layers", {{{"name", "Body"}, {"defaultState", "Reach"}, {"states", {{{"name", "Reach"}, {"clip", name}}}}}}}};
    return engine::AnimatorController::FromJson(json);
}

struct Performer {
    ContentInstancePtr instance;
    engine::Object* object = nullptr;
    engine::Animator* animator = nullptr;
    InteractionsRigManager* manager = nullptr;  // when the test gives the actor a rig manager
};

// Mira and Tomas, live and decorated as the program decorates them, both holding `clip`.
class BuiltinActorsFixture : public DatabaseFixture {
public:
    void SetUp() override {
        RegisterContentTypes();
        DatabaseFixture::SetUp();
        InternalFileHandle::SetPackedAssetsRoot(QV_BUILTIN_ASSETS);
        ActorContent::SetActorDecorator(&BuiltinActorDecorator::Decorate);
        clip = ReachClip("reach", 1.0f);
        ASSERT_TRUE(clip);
        mira = Make(tools::BuiltinContent::kFemaleActor);
        tomas = Make(tools::BuiltinContent::kMaleActor);
        ASSERT_TRUE(mira.animator && tomas.animator);
    }
    void TearDown() override {
        ActorContent::SetActorDecorator({});
        for (ContentInstancePtr* i : {&mira.instance, &tomas.instance, &room}) {
            if (*i) (*i)->Destroy();
            i->reset();
        }
        InternalFileHandle::SetPackedAssetsRoot("");
        DatabaseFixture::TearDown();
    }

    // The record of a shipped content file ("Content/characters" and an id), or null.
    std::shared_ptr<ContentBase> Load(const std::string& folder, const std::string& id) {
        std::shared_ptr<ContentFile> file;
        for (const tools::BuiltinFile& f : tools::BuiltinContent::Files()) {
            if (f.path.rfind(folder + "/" + id + ".", 0) == 0) file = ContentFile::ParseContentFile(std::make_shared<InternalFileHandle>(f.path));
        }
        if (!file) return nullptr;
        file->SetContentLocation(ContentLocation::BuiltinPath);
        return LoadRecord(file);
    }

    // The record's live instance, given up after 20 s.
    ContentInstancePtr Instantiate(ContentBase& record) {
        ContentInstancePtr made;
        engine::Routine routine = record.CreateContentInstance(nullptr, [&](ContentInstancePtr i) { made = std::move(i); });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (routine.Step() && std::chrono::steady_clock::now() < until) {
            Frames();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return made;
    }

    Performer Make(const char* id) {
        Performer p;
        auto record = Load("Content/characters", id);
        if (!record) return p;
        p.instance = Instantiate(*record);
        if (!p.instance || !p.instance->Instance) return p;
        p.instance->SetActive(true);
        p.object = p.instance->Instance.Get();
        p.animator = p.object->GetComponent<engine::Animator>();
        if (p.animator) p.animator->SetController(clip);
        return p;
    }

    // The pair from the side, through the room's camera, into a 480x480 PNG; false without a room
    // camera or when the picture cannot be written.
    bool Shoot(const std::filesystem::path& file, float apart) {
        engine::RenderSettings::SetAmbientLight({0.42f, 0.4f, 0.38f, 1.0f});
        engine::Object* cameraObject = room ? room->Instance->GetScene().Find("Camera", true) : nullptr;
        if (!cameraObject) return false;
        cameraObject->SetActive(true);
        auto* camera = cameraObject->GetComponent<engine::Camera>();
        cameraObject->GetTransform().SetPosition({-3.0f, 1.2f, apart / 2});
        cameraObject->GetTransform().SetRotation(engine::Quaternion::Euler(5, 90, 0));
        camera->SetFieldOfView(50);
        const int W = 480, H = 480;
        camera->SetAspect(1.0f);
        const auto out = rendertest::RenderToTexture(*camera, W, H, 4);
        cameraObject->SetActive(false);
        return engine::PngCodec::Save(out->ToImage(), file);
    }

    std::shared_ptr<engine::AnimatorController> clip;
    Performer mira, tomas;
    ContentInstancePtr room;
};

} // namespace qv::test
