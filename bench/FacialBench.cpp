// A face's clip step: a frame that moves on animates every channel; a frame between clock steps
// only compares frame numbers.
#include "animation/MorphChannel.h"
#include "animation/RotationChannel.h"
#include "animation/actors/FacialAnimation.h"
#include "animation/actors/FacialAnimationData.h"

#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "manuscript/RenderTime.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

struct Face {
    engine::Scene scene;
    std::unique_ptr<engine::Mesh> mesh = std::make_unique<engine::Mesh>("Face");
    qv::FacialAnimation* face = nullptr;
    qv::FacialAnimationClipPtr clip;

    // Builds the whole face before playing: the bones and the mesh's shapes exist before
    // SetTargetMesh and FillAnimationClip are called, and the clock is set to 0 before the clip
    // starts at 0. The clip has 22 channels, 21 shapes and one bone rotation.
    Face() {
        engine::Object* root = scene.CreateObject("Actor");
        for (const char* bone : {"Mid_Head_Jnt_03", "L_LowEyelid_Jnt_00", "R_LowEyelid_Jnt_00", "L_UpEyelid_Jnt_00",
                                 "R_UpEyelid_Jnt_00", "L_Eyeball_Jnt_00", "R_Eyeball_Jnt_00"}) {
            scene.CreateObject(bone, &root->GetTransform());
        }
        mesh->SetVertices(std::vector<engine::Vector3>(2000, engine::Vector3(0, 0, 0)));
        qv::FacialAnimationData data;
        data.ID = "talk";
        for (int s = 0; s < 21; ++s) {
            const std::string name = "Shape" + std::to_string(s);
            // A blend shape frame needs one delta for each vertex, hence 2000 here as in
            // SetVertices.
            mesh->AddBlendShapeFrame(name, 100.0f, std::vector<engine::Vector3>(2000, engine::Vector3(0, 1, 0)));
            qv::MorphFacialAnimationChannel channel;
            // Channels refer to their targets by name, so this must equal the shape's name, just
            // as the jaw channel below repeats the name of a bone created above.
            channel.ChannelName = name;
            // The keys climb from 0 to 99 and start again, so neighbouring keys always differ and
            // a new frame has a new weight to set.
            for (int f = 0; f < 900; ++f) channel.Keys->push_back(static_cast<float>(f % 100));
            data.MorphChannels.push_back(channel);
        }
        qv::RotationFacialAnimationChannel jaw;
        jaw.ChannelName = "Mid_Head_Jnt_03";
        for (int f = 0; f < 900; ++f) jaw.Keys->push_back({0, 0, static_cast<float>(f % 20)});
        data.RotationChannels.push_back(jaw);
        auto* renderer = scene.CreateObject("Head", &root->GetTransform())->AddComponent<engine::SkinnedMeshRenderer>();
        renderer->SetSharedMesh(mesh.get());
        face = root->AddComponent<qv::FacialAnimation>();
        face->SetTargetMesh(renderer, qv::QCDCharacterType::Quorvane);
        clip = face->FillAnimationClip(data);
        qv::RenderTime::SetCurrentTimeMS(0);
        face->PlayFacialAnimation(clip, false, 0, 0);
    }
};

void BM_FacialFrameThatMovesOn(benchmark::State& state) {
    Face f;
    std::int32_t now = 0;
    for (auto _ : state) {
        // 34 ms is just over a thirtieth of a second, the length of a frame at 30 keys a second.
        now += 34;
        // At that rate 900 keys last 30 s, and wrapping at 29000 keeps the time inside the clip
        // however many runs there are. Run 853 reaches 29002 and so plays time 2.
        qv::RenderTime::SetCurrentTimeMS(now % 29000);
        f.face->LateUpdate();
    }
}
BENCHMARK(BM_FacialFrameThatMovesOn);

void BM_FacialFrameBetweenClockSteps(benchmark::State& state) {
    Face f;
    // The clock is set once and then held, so repeated updates find the same time.
    qv::RenderTime::SetCurrentTimeMS(5);
    for (auto _ : state) f.face->LateUpdate();
}
BENCHMARK(BM_FacialFrameBetweenClockSteps);

} // namespace
