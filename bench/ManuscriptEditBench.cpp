// Opening and editing a long manuscript: one scene, one music piece and thousands of dialogue
// lines. The instruction kinds here cost nothing of their own, so what is measured is the
// manuscript's share: reading the document, building the track tree, recomputing the timeline,
// the edit snapshot and the document save. An edit of a 5,000-line film must stay well under
// 100 ms; the frames counter is how many frames the edit queue took (three of them are its idle
// wait before each packet).
#include "manuscript/CameraActionBase.h"
#include "manuscript/FilterActionBase.h"
#include "manuscript/ITimelineActionFactory.h"
#include "manuscript/InstructionBase.h"
#include "manuscript/InstructionKindRegistry.h"
#include "manuscript/InstructionTrack.h"
#include "manuscript/Manuscript.h"
#include "content/ManuscriptLoadState.h"

#include "engine/FrameStepper.h"
#include "engine/Guid.h"
#include "engine/Loop.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "host/files/NormalFileWrapper.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// Gives the manuscript what it needs to place an instruction, a layer, a type and a duration, and
// leaves loading and playing empty so that they add no time to the measurement.
class LineInstruction : public qv::InstructionBase {
public:
    explicit LineInstruction(std::string type) : type_(std::move(type)) {}
    qv::CameraDataList GetDefaultCameraData(qv::InstructionTrack*) override { return nullptr; }
    std::shared_ptr<qv::CameraOptions> GetCameraOptions(qv::InstructionTrack*) override { return nullptr; }
    engine::Json GetDefaultCameraAction() override { return engine::Json::object(); }
    // The type given at registration picks the layer. Names other than scene and music, here
    // dialogue, fall through to the Character layer.
    void InitType() override {
        if (type_ == "scene") SetInstructionLayer(qv::InstructionLayer::Scene);
        else if (type_ == "music") SetInstructionLayer(qv::InstructionLayer::Music);
        else SetInstructionLayer(qv::InstructionLayer::Character);
        SetInstructionType(type_);
    }
    void Initialize(qv::InstructionTrack*, qv::ManuscriptLoadState*, qv::IFileWrapper*, qv::AnimatorInstance*,
                    qv::AnimatorInstance*, qv::AnimatorInstance*) override {}
    // The length comes from the entry's "ms" parameter, or 1000 when it is absent. Line writes
    // 1200 and the edit benchmark writes other values, so an edit changes the duration as well as
    // the text.
    void InitializeParameters() override { presentationTimeMS = Parameters()->value("ms", 1000); }
    void PlayAtTime(qv::InstructionTrack*, std::int32_t, std::int32_t) override {}
    void StartPlaying(qv::InstructionTrack*, std::int32_t, std::int32_t, qv::CameraActionBase*,
                      qv::CameraActionBase*) override {}
    bool IsDonePlaying(std::int32_t played) override { return played >= presentationTimeMS; }
    void SetAnimationPreview(qv::InstructionBase*, float) override {}
    bool IsValid(qv::InstructionTrack*) override { return true; }
    // The lone co_return makes this a coroutine that ends without waiting for a frame; without it
    // the body would be an ordinary function with no Routine to return.
    engine::Routine CheckMissingContent(engine::Json&) override { co_return; }

private:
    std::string type_;
};

class PlainCamera : public qv::CameraActionBase {
public:
    // Takes over the data, sets the flag and reports success, so an instruction is not held up by
    // its camera.
    bool Initialize(qv::InstructionTrack*, std::int32_t, qv::CameraDataList data) override {
        cameraData = std::move(data);
        isInitialized = true;
        return true;
    }
    void Destroy() override {}
    // The copy is default constructed: cameraData and isInitialized are not carried over from this
    // object.
    std::unique_ptr<qv::CameraActionBase> Clone() const override { return std::make_unique<PlainCamera>(); }
    void Select(qv::IPreviewCamera*, std::int32_t, float) override {}
    void Play(qv::IPreviewCamera*, std::int32_t, float) override {}
};

class PlainFilter : public qv::FilterActionBase {
public:
    void Apply() override {}
    void Reset() override {}
    std::unique_ptr<qv::FilterActionBase> Clone() const override { return std::make_unique<PlainFilter>(); }
    bool IsOverride() const override { return false; }
    void Initialize() override {}
};

// Hands out the empty cameras and filters above. LongManuscript owns the one instance and
// registers it through Provide for as long as the film exists.
class PlainFactory : public qv::ITimelineActionFactory {
public:
    std::unique_ptr<qv::CameraActionBase> CreateCameraAction(const std::string&, engine::Json&) override {
        return std::make_unique<PlainCamera>();
    }
    std::unique_ptr<qv::CameraActionBase> CreateDefaultCameraAction(bool) override { return std::make_unique<PlainCamera>(); }
    std::unique_ptr<qv::FilterActionBase> GetFilterAction(const engine::Json&) override {
        return std::make_unique<PlainFilter>();
    }
    engine::Json SerializeCameraOptions(const qv::CameraOptions&) override { return engine::Json::object(); }
    engine::Json SerializeFilterOptions(const engine::Json&) override { return engine::Json::object(); }
};

// Builds one entry in the shape the document stores. The GUID is new on each call, so lines with
// the same n still differ; n appears in the text alone.
engine::Json Line(const std::string& type, int n) {
    return {{"type", type},
            {"parameters",
             {{"text", "Line " + std::to_string(n) + ": a sentence somebody says in the film, of ordinary length."},
              {"ms", 1200},
              {"GUID", engine::Guid::NewGuid().ToString('D')},
              {"isRecorded", false},
              {"playRecording", false}}}};
}

// A temporary store with one document of `lines` dialogue lines behind a scene and a music piece.
class LongManuscript {
public:
    explicit LongManuscript(int lines) {
        // The random part of the name keeps films of different runs and benchmarks out of each
        // other's folder.
        root = fs::temp_directory_path() / ("edit-bench-" + engine::Guid::NewGuid().ToString('N'));
        // The folder has to exist before the document is written into it further down; an ofstream
        // does not create directories.
        fs::create_directories(root);
        store = std::make_unique<qv::NormalFileWrapper>(root.string());
        for (const char* type : {"scene", "dialogue", "music"}) {
            // The lambda copies the pointer, which refers to a string literal, so it stays valid
            // after the loop variable is gone.
            kinds.Register(type, [type](engine::Object& o) { return o.AddComponent<LineInstruction>(type); });
        }
        // The address of a member is handed out here, so the destructor has to withdraw it before
        // the member dies.
        qv::ITimelineActionFactory::Provide(&factory);
        engine::Json instructions = engine::Json::array();
        instructions.push_back(Line("scene", 0));
        instructions.push_back(Line("music", 1));
        for (int i = 0; i < lines; ++i) instructions.push_back(Line("dialogue", i + 2));
        id = engine::Guid::NewGuid().ToString('D');
        header = {{"id", id}, {"name", "Long"}, {"dateCreated", "01/02/2024 10:00:00"}, {"thumbnail", ""},
                  {"lengthSeconds", nullptr}, {"aspectRatio", "1"}};
        // The document starts as a copy, which leaves header without recordings and contents. Open
        // passes that short header and lets the manuscript read the rest from the file.
        engine::Json document = header;
        document["voicerecordings"] = engine::Json::array();
        document["contents"] = {{"selectedIndex", 0}, {"instructions", instructions}};
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before Open looks for it.
        std::ofstream(root / (id + ".quordoc")) << document.dump(2);
    }
    ~LongManuscript() {
        // Withdrawn in the body because members are destroyed after it; otherwise the registered
        // pointer would outlive the factory for a while.
        qv::ITimelineActionFactory::Provide(nullptr);
        fs::remove_all(root);
    }

    // Opens and activates it; the frames it took are added to frames.
    qv::Manuscript* Open(std::int64_t& frames) {
        qv::Manuscript* m = scene.CreateObject("m")->AddComponent<qv::Manuscript>();
        m->SetInstructionKinds(&kinds);
        stepper.Step(1);
        // A fresh copy of the header goes in on each opening, so changes made through that pointer
        // do not reach the next one. The file is found by the same id and extension the
        // constructor wrote.
        m->Initialize(std::make_shared<engine::Json>(header), store->FindFile("", id + ".quordoc"), nullptr, {}, {},
                      store.get(), nullptr, nullptr);
        m->OnQuorvaneAnimatorLoaded(nullptr);
        m->OnDovinaAnimatorLoaded(nullptr);
        m->OnExtrasLoaded(nullptr, nullptr);
        if (!m->ActivateManuscript(&loadState)) throw std::runtime_error("the manuscript did not open");
        // Opening is spread over frames, so the loop is stepped until the manuscript is active and
        // no longer updating. The limit of 100000 frames turns a stuck opening into an error
        // instead of a hang.
        for (int i = 0; i < 100000 && (m->IsUpdating || !m->IsActive); ++i, ++frames) stepper.Step(1);
        // Leaving the loop does not prove success, since the frame limit ends it too; the load
        // state decides.
        if (loadState.GetState() != qv::ManuscriptLoadingState::ManuscriptActive) {
            throw std::runtime_error("the manuscript did not become active");
        }
        return m;
    }

    // Unloads before destroying the object, then runs a frame so that work left by the destruction
    // falls here and not into the next opening.
    void Close(qv::Manuscript* m) {
        m->Unload(&loadState);
        scene.Destroy(&m->GetObject());
        stepper.Step(1);
    }

    // Queues one packet and steps until it completes; false when it failed.
    bool Apply(qv::Manuscript* m, qv::UpdatePacketType type, engine::Json entry, std::int32_t index,
               std::int64_t& frames) {
        // The callback reports through these two locals. If the frame limit runs out first, ok is
        // still false, so a timeout counts as a failed edit.
        bool done = false;
        bool ok = false;
        m->AddPacketToQueue(std::make_shared<qv::UpdatePacket>(
            std::make_shared<engine::Json>(std::move(entry)), index, false, type, std::nullopt,
            [&](bool success, const engine::Json&, qv::Manuscript*) {
                done = true;
                ok = success;
            }));
        // Starts with the packet already queued and counts the steps until the callback has run,
        // including the frames the queue spends idle.
        for (int i = 0; i < 100000 && !done; ++i, ++frames) stepper.Step(1);
        return ok;
    }

    fs::path root;
    std::unique_ptr<qv::NormalFileWrapper> store;
    qv::InstructionKindRegistry kinds;
    PlainFactory factory;
    std::string id;
    engine::Json header;
    qv::ManuscriptLoadState loadState;
    // Declared after the store, the kinds and the factory, so the scene and its components are
    // destroyed before the things they were given.
    engine::Scene scene;
    // Built from the scene, and the stepper from the loop, so these three must keep this order.
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop};
};

void BM_OpenLongManuscript(benchmark::State& state) {
    LongManuscript film(static_cast<int>(state.range(0)));
    std::int64_t frames = 0;
    for (auto _ : state) {
        qv::Manuscript* m = film.Open(frames);
        // Closing is needed to open again but is not part of the figure, so the clock stops for
        // it.
        state.PauseTiming();
        film.Close(m);
        state.ResumeTiming();
    }
    // The total is divided by the iterations, giving frames per opening.
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenLongManuscript)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// Changing one line's text in the middle of the film, as the page's UpdateInstruction does.
void BM_EditLineOfLongManuscript(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    LongManuscript film(lines);
    std::int64_t openFrames = 0;
    qv::Manuscript* m = film.Open(openFrames);
    // The first two entries are the scene and the music. With 5000 lines the index is 2502, a
    // dialogue entry with as many lines before it as a middle position allows.
    const std::int32_t index = 2 + lines / 2;
    std::int64_t frames = 0;
    int n = 0;
    for (auto _ : state) {
        // Works on a copy, so the manuscript sees the change only through the packet.
        engine::Json entry = *m->SerializedInstructions()->At(index)->Item.jToken;
        // The counter makes the text differ from the previous iteration's, so an edit always
        // brings new content.
        entry["parameters"]["text"] = "Changed " + std::to_string(++n);
        // Runs through 1000 to 1499: n = 1 gives 1001, n = 500 gives 1000 again. Consecutive edits
        // therefore always differ in length and shift what follows.
        entry["parameters"]["ms"] = 1000 + n % 500;
        if (!film.Apply(m, qv::UpdatePacketType::Update, std::move(entry), index, frames)) {
            state.SkipWithError("the edit failed");
            // SkipWithError does not leave a range-based loop by itself, so the break is required.
            break;
        }
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    film.Close(m);
}
BENCHMARK(BM_EditLineOfLongManuscript)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// Adding a line after the middle one and removing it again: two packets per iteration.
void BM_AddAndRemoveLineOfLongManuscript(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    LongManuscript film(lines);
    std::int64_t openFrames = 0;
    qv::Manuscript* m = film.Open(openFrames);
    const std::int32_t index = 2 + lines / 2;
    std::int64_t frames = 0;
    for (auto _ : state) {
        engine::Json entry = Line("dialogue", 1);
        // The entry is queued without an identity of its own, unlike the lines written to the
        // document.
        entry["parameters"].erase("GUID");
        // The removal is queued only after the addition succeeded. One line in and one out brings
        // the film back to its length, so iterations do not grow it.
        if (!film.Apply(m, qv::UpdatePacketType::Add, std::move(entry), index, frames) ||
            !film.Apply(m, qv::UpdatePacketType::Remove, engine::Json::object(), index, frames)) {
            state.SkipWithError("the edit failed");
            break;
        }
    }
    // The average covers both packets, so the idle wait before a packet is in it twice.
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    film.Close(m);
}
BENCHMARK(BM_AddAndRemoveLineOfLongManuscript)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
