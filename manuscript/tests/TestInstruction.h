/*
 * Stands in for real instructions so that timeline code can be tested without content, animation
 * or sound. The constructor fixes the answers that the timeline asks for, and the overridden
 * operations do little more than add their name to a list or keep their last arguments in public
 * fields. Asynchronous loading is imitated by a frame count that Initialize turns into a busy
 * state and Update counts down.
 */
#pragma once
// A small instruction kind for tests: fixed validity, presentation time and play length, and a
// record of the operations the timeline called.
#include "manuscript/InstructionBase.h"
#include "manuscript/InstructionTrack.h"

#include <string>
#include <vector>

namespace qv::test {

class TestInstruction : public InstructionBase {
public:
    // The presentation time is a member of the base class, so it is assigned in the body and not
    // in the initializer list.
    TestInstruction(std::string type, bool valid, int presentationMS, int playLengthMS)
        : type_(std::move(type)), valid_(valid), playLength_(playLengthMS) {
        presentationTimeMS = presentationMS;
    }

    std::vector<std::string> calls;
    // Must be set before Initialize runs, which looks at it once to decide whether to report work.
    int asyncFrames = 0;  // frames Initialize keeps IsDoingAsynchronousWork set
    // The times start at -1, so a test can tell an operation that was never called from one called
    // with time 0.
    int lastPlayAtTime = -1;
    SelectionLayer lastLayer = SelectionLayer::Front;
    int lastSelectTime = -1;
    int lastSelectStart = -1;
    int playedMS = -1;
    bool destroyedData = false;

    CameraDataList GetDefaultCameraData(InstructionTrack*) override { return nullptr; }
    std::shared_ptr<CameraOptions> GetCameraOptions(InstructionTrack*) override { return nullptr; }
    engine::Json GetDefaultCameraAction() override { return engine::Json::object(); }
    // Chooses the layer from the type name; a name outside the list leaves the layer as it was.
    // The types "textPlate" and "effect" are also not passed on to the base class as instruction
    // type.
    void InitType() override {
        if (type_ == "scene") SetInstructionLayer(qv::InstructionLayer::Scene);
        else if (type_ == "dialogue" || type_ == "action") SetInstructionLayer(qv::InstructionLayer::Character);
        else if (type_ == "sound") SetInstructionLayer(qv::InstructionLayer::Sound);
        else if (type_ == "music") SetInstructionLayer(qv::InstructionLayer::Music);
        if (type_ != "textPlate" && type_ != "effect") SetInstructionType(type_);
    }
    void Initialize(InstructionTrack*, ManuscriptLoadState*, IFileWrapper*, AnimatorInstance*, AnimatorInstance*,
                    AnimatorInstance*) override {
        calls.push_back("Initialize");
        if (asyncFrames > 0) SetIsDoingAsynchronousWork(true);
    }
    void Update() override {
        // The count falls only while work is reported. With asyncFrames at 2 the first update
        // leaves 1 and stays busy, and the second reaches 0 and ends the work.
        if (IsDoingAsynchronousWork() && --asyncFrames <= 0) SetIsDoingAsynchronousWork(false);
    }
    // Left empty so that the presentation time given to the constructor stands.
    void InitializeParameters() override {}
    void PlayAtTime(InstructionTrack*, std::int32_t currentTimeMS, std::int32_t) override { lastPlayAtTime = currentTimeMS; }
    void StartPlaying(InstructionTrack*, std::int32_t, std::int32_t, CameraActionBase*, CameraActionBase*) override {
        calls.push_back("StartPlaying");
    }
    bool IsDonePlaying(std::int32_t played) override {
        // Kept on every query, also when the answer is no, so tests can see how far the playhead
        // got.
        playedMS = played;
        return played >= playLength_;
    }
    void SetAnimationPreview(InstructionBase*, float) override {}
    void OnDestroyed(bool destroyData, IFileWrapper*) override {
        destroyedData = destroyData;
        calls.push_back("OnDestroyed");
    }
    void SelectInternal(InstructionTrack*, SelectionLayer layer, std::int32_t currentTimeMS, std::int32_t start) override {
        lastLayer = layer;
        lastSelectTime = currentTimeMS;
        lastSelectStart = start;
        calls.push_back("SelectInternal");
    }
    void UnselectInternal() override { calls.push_back("UnselectInternal"); }
    void OnPlaybackStopped(InstructionTrack*) override { calls.push_back("OnPlaybackStopped"); }
    void OnDonePlaying() override { calls.push_back("OnDonePlaying"); }
    bool IsValid(InstructionTrack*) override { return valid_; }
    engine::Routine CheckMissingContent(engine::Json& missing) override { return Missing(missing, type_); }
    std::int32_t GetPlayLengthMS() override { return playLength_; }

    // The type is taken by value because a coroutine keeps its parameters across the wait, so the
    // name does not depend on the instruction still existing. The list is a reference and must
    // outlive the routine, and it gets its entry only after a frame has passed.
    static engine::Routine Missing(engine::Json& missing, std::string type) {
        co_await engine::NextFrame{};
        missing.push_back(type);
    }

    // Gives tests a public way to the base class's setter, as the using line below does for
    // CalculateMetaData.
    void MarkDestroyRecordings(bool value) { SetDestroyRecordings(value); }
    using InstructionBase::CalculateMetaData;

    int CountOf(const std::string& call) const {
        int n = 0;
        // A comparison counts as 1 when true and 0 when false, so the sum is the number of
        // matching calls.
        for (const auto& c : calls) n += c == call;
        return n;
    }

private:
    std::string type_;
    bool valid_;
    int playLength_;
};

} // namespace qv::test
