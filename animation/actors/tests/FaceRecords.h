#pragma once
// Stored facial records for the tests, in the asset form the facial-animation content carries,
// and the archive that holds them as its first asset.
#include "animation/actors/FacialAnimationDatabase.h"
#include "tools/archive/AssetArchiveWriter.h"

#include "engine/AssetArchive.h"
#include "engine/Json.h"
#include "engine/Object.h"
#include "engine/Scene.h"

#include <string>
#include <vector>

namespace qv::test {

// A record with a jaw channel whose z key is 10 + frame and a "Corner_In" channel of 2 x frame,
// frames 0 .. keys-1.
inline engine::Json FaceRecord(const std::string& id, int stance, int role, int keys = 90) {
    engine::Json jaw = engine::Json::array();
    engine::Json corner = engine::Json::array();
    for (int f = 0; f < keys; ++f) {
        jaw.push_back({0.0, 0.0, 10.0 + f});
        corner.push_back(2.0 * f);
    }
    return {{"ID", id},
            {"Type", 1},
            {"Stance", stance},
            {"Length", keys},
            {"DialogType", 0},
            {"InteractionType", role},
            {"RotationChannels", {{{"ChannelName", "Mid_Head_Jnt_03"}, {"CanMirror", true}, {"CanLoop", false}, {"Keys", jaw}}}},
            {"MorphChannels", {{{"ChannelName", "Corner_In"}, {"CanMirror", false}, {"CanLoop", false}, {"Keys", corner}}}}};
}

inline engine::Json FaceLists() {
    return {{"dialogueDatabase",
             {FaceRecord("Talk", 1, 0), FaceRecord("nod", 1, 0), FaceRecord("settle", 1, 0), FaceRecord("sitonly", 4, 0)}},
            {"idleDatabase", {FaceRecord("rest", 1, 0)}},
            {"ccDatabase", {FaceRecord("wave", 1, 0)}},
            {"actionDatabase", {FaceRecord("hug", 1, 1), FaceRecord("hug", 1, 2, 30)}},
            {"extraDatabase", engine::Json::array()}};
}

inline engine::AssetArchivePtr FaceArchive(const engine::Json& lists) {
    const auto bytes = tools::AssetArchiveWriter().AddText("FacialAnimations", "json", lists.dump()).Build();
    return engine::AssetArchive::LoadFromMemory(bytes, "faces.facialanimation");
}

// The database object made from the archive, as the facial-animation content makes it.
inline FacialAnimationDatabase* LoadFaces(engine::Scene& scene, const engine::Json& lists = FaceLists()) {
    engine::Object* object = FacialAnimationDatabase::Instantiate(scene, *FaceArchive(lists));
    return object != nullptr ? object->GetComponent<FacialAnimationDatabase>() : nullptr;
}

} // namespace qv::test
