#pragma once
// Tests that put the built-in characters on a stage: records loaded from the packed assets through
// the real loaders and instantiated as the program does, and the arms-forward clip interactions use.
#include "content/ContentLoaderFactory.h"
#include "content/ContentMeta.h"
#include "content/tests/DatabaseTestUtil.h"
#include "engine/AnimatorController.h"
#include "host/files/InternalFileHandle.h"
#include "tools/builtin_content/BuiltinContent.h"
#include "tools/builtin_content/HumanoidActor.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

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

class BuiltinActorsFixture : public DatabaseFixture {
protected:
    // The record of a shipped content file ("Content/characters" and an id), or null.
    std::shared_ptr<ContentBase> Load(const std::string& folder, const std::string& id) {
        std::shared_ptr<ContentFile> file;
        for (const tools::BuiltinFile& f : tools::BuiltinContent::Files()) {
            if (f.path.rfind(folder + "/" + id + ".", 0) == 0) file = ContentFile::ParseContentFile(std::make_shared<InternalFileHandle>(f.path));
        }
        if (!file) return nullptr;
        file->SetContentLocation(ContentLocation::BuiltinPath);
        ContentLoaderFactory factory;
        auto command = factory.ConstructHandler(nullptr, nullptr, file, LoadPriority::Normal, false);
        std::shared_ptr<ContentBase> got;
        command->ContentLoadedCompletionHandler(
            [&](const std::string&, std::shared_ptr<ContentBase> record, ContentLoadType, LoadPriority) { got = std::move(record); });
        engine::Routine routine = command->LoadContent();
        while (routine.Step()) Frames();
        return got;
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
};

} // namespace qv::test
