/*
 * Gives timeline tests a fixture that opens a real Manuscript from a document on disk and lets
 * them read back what happened as plain strings. Open writes the JSON, takes the manuscript
 * through its loading calls and steps frames until it is active; after that a test steps the loop
 * itself and compares journal lines, labels or start times. The fixture's one Journal is shared by
 * raw pointer with the instructions, cameras and filters that the registry lambdas and the factory
 * make. SetUp has to run before Open, because it registers the kinds, provides the factory and
 * creates the store that Open hands on.
 */
#pragma once
// A small manuscript world for timeline tests: instruction kinds timed by their "ms" parameter,
// camera and filter actions that write what happens to them into a journal, a document in a
// temporary file store, and a loop stepped frame by frame whose render advances RenderTime.
#include "TestInstruction.h"

#include "manuscript/IPreviewCamera.h"
#include "manuscript/ITimelineActionFactory.h"
#include "manuscript/InstructionKindRegistry.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptEvents.h"
#include "content/ManuscriptLoadState.h"
#include "manuscript/RenderTime.h"

#include "engine/FrameStepper.h"
#include "engine/Guid.h"
#include "engine/Loop.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "host/files/NormalFileWrapper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::test {

// Written through raw pointers, so it must outlive every instruction, camera and filter that holds
// one. Lines from all those sources land in one list in call order, which lets a test check how
// they interleave.
struct Journal {
    std::vector<std::string> lines;
    int camerasDestroyed = 0;
    // A search from position 0 backwards can match only at the very start, so this is a prefix
    // test: "start:" finds "start:a@0" but not "restart:a". An empty prefix returns every line.
    std::vector<std::string> With(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& line : lines) {
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        }
        return found;
    }
};

// Answers "?" when the parameters are missing or not an object, or hold no name, so a list of
// names keeps one item per entry.
inline std::string NameOf(const engine::Json& entry) {
    auto parameters = entry.find("parameters");
    if (parameters == entry.end() || !parameters->is_object()) return "?";
    return parameters->value("name", std::string("?"));
}

// "ms" is both the presentation and the play length; "valid" defaults to true. A "boom" kind,
// and any entry with "fail": true, fails when it is initialised.
class TimedInstruction : public TestInstruction {
public:
    TimedInstruction(std::string type, Journal* journal) : TestInstruction(type, true, 0, 0), kind_(type), journal_(journal) {}

    // Until this has run, ms_ is 0 and IsDonePlaying would answer true at once; an entry without
    // "ms" behaves the same way.
    void InitializeParameters() override {
        ms_ = Parameters()->value("ms", 0);
        valid_ = Parameters()->value("valid", true);
        presentationTimeMS = ms_;
    }
    void Initialize(InstructionTrack* t, ManuscriptLoadState* s, IFileWrapper* f, AnimatorInstance* a, AnimatorInstance* b,
                    AnimatorInstance* c) override {
        // Throws before the base class is initialised. The kind tested is the one the registry
        // lambda passed in, not the entry's type: "action" entries are made with "boom" and so end
        // up here.
        if (kind_ == "boom" || Parameters()->value("fail", false)) throw std::runtime_error("boom");
        TestInstruction::Initialize(t, s, f, a, b, c);
    }
    std::int32_t GetPlayLengthMS() override { return ms_; }
    bool IsValid(InstructionTrack*) override { return valid_; }
    // Keeps the time it was asked about for the test to inspect. The end is inclusive: with ms
    // 100, a played time of 99 is not done and 100 is.
    bool IsDonePlaying(std::int32_t played) override {
        playedMS = played;
        return played >= ms_;
    }
    void StartPlaying(InstructionTrack* t, std::int32_t now, std::int32_t start, CameraActionBase* p,
                      CameraActionBase* c) override {
        // The argument now is the playhead's time while the journal line uses RenderTime, so the
        // two recorded values can differ. An instruction named "a" started at clock time 120
        // writes "start:a@120".
        TestInstruction::StartPlaying(t, now, start, p, c);
        playedFromMS = now;
        clockAtStartMS = RenderTime::GetCurrentTimeMS();
        journal_->lines.push_back("start:" + Label() + "@" + std::to_string(RenderTime::GetCurrentTimeMS()));
    }
    std::string Label() const { return Parameters() ? Parameters()->value("name", std::string("?")) : "?"; }
    // The playhead's time and the clock's when the instruction started playing.
    std::int32_t playedFromMS = -1;
    // Both times begin at -1 because 0 is a valid moment to start; -1 means StartPlaying has not
    // run.
    std::int32_t clockAtStartMS = -1;

private:
    std::string kind_;
    Journal* journal_;
    int ms_ = 0;
    bool valid_ = true;
};

// Does no camera work: Select and Play only write the label and the offset, such as "play:a#3+40",
// and ignore the preview camera, so a null transform there does no harm.
class JournalCamera : public CameraActionBase {
public:
    JournalCamera(Journal* journal, std::string label) : journal_(journal), label_(std::move(label)) {}
    // Accepts whatever it is given and succeeds at once, so code that looks at isInitialized is
    // not held up by a camera.
    bool Initialize(InstructionTrack*, std::int32_t, CameraDataList data) override {
        cameraData = std::move(data);
        isInitialized = true;
        return true;
    }
    // Counts calls of Destroy, not destructor runs; a camera that is merely freed leaves the count
    // unchanged.
    void Destroy() override { ++journal_->camerasDestroyed; }
    // The clone shares the journal and the label but is not given cameraData or isInitialized, and
    // its lines cannot be told from the original's.
    std::unique_ptr<CameraActionBase> Clone() const override { return std::make_unique<JournalCamera>(journal_, label_); }
    void Select(IPreviewCamera*, std::int32_t offset, float) override {
        journal_->lines.push_back("select:" + label_ + "+" + std::to_string(offset));
    }
    void Play(IPreviewCamera*, std::int32_t offset, float) override {
        journal_->lines.push_back("play:" + label_ + "+" + std::to_string(offset));
    }
    const std::string& Label() const { return label_; }

private:
    Journal* journal_;
    std::string label_;
};

class JournalFilter : public FilterActionBase {
public:
    JournalFilter(Journal* journal, int id) : journal_(journal), id_(id) {}
    void Apply() override { journal_->lines.push_back("apply:f" + std::to_string(id_)); }
    void Reset() override { journal_->lines.push_back("reset:f" + std::to_string(id_)); }
    std::unique_ptr<FilterActionBase> Clone() const override { return std::make_unique<JournalFilter>(journal_, id_); }
    // Only positive ids override. Id 0, which the factory gives to a filter that is missing or not
    // an object, does not.
    bool IsOverride() const override { return id_ > 0; }
    void Initialize() override {}

private:
    Journal* journal_;
    int id_;
};

// Camera labels: the entry's name, and "#<type id>" when it carries a camera.
class JournalFactory : public ITimelineActionFactory {
public:
    explicit JournalFactory(Journal* journal) : journal_(journal) {}
    std::unique_ptr<CameraActionBase> CreateCameraAction(const std::string&, engine::Json& entry) override {
        std::string label = NameOf(entry);
        const engine::Json& parameters = entry["parameters"];
        // The id is added as dumped JSON, so the number 3 on entry "a" gives "a#3", while a string
        // id would keep its quotes.
        if (parameters.contains("camera")) label += "#" + parameters["camera"]["type"]["id"].dump();
        return std::make_unique<JournalCamera>(journal_, label);
    }
    // The fixed label makes a default camera easy to tell in the journal from one built for an
    // entry.
    std::unique_ptr<CameraActionBase> CreateDefaultCameraAction(bool) override {
        return std::make_unique<JournalCamera>(journal_, "default");
    }
    std::unique_ptr<FilterActionBase> GetFilterAction(const engine::Json& filter) override {
        // SerializeFilterOptions uses the same fallback to 0, so a saved selectedFilter agrees
        // with the id in the journal's "apply:f" and "reset:f" lines. Keep the two in step.
        return std::make_unique<JournalFilter>(journal_, filter.is_object() ? filter.value("id", 0) : 0);
    }
    engine::Json SerializeCameraOptions(const CameraOptions&) override { return engine::Json::object(); }
    engine::Json SerializeFilterOptions(const engine::Json& filter) override {
        engine::Json options = engine::Json::object();
        options["selectedFilter"] = filter.is_object() ? filter.value("id", 0) : 0;
        return options;
    }

private:
    Journal* journal_;
};

// Lets a non-null preview camera be set on InstructionTrack without a scene camera behind it. It
// suits only actions that, like JournalCamera, never look through it.
class NullPreviewCamera : public IPreviewCamera {
public:
    engine::Transform* CameraTransform() override { return nullptr; }
    engine::Camera* CameraComponent() override { return nullptr; }
};

// Builds an entry in the shape that NameOf and TimedInstruction read, such as type "scene" with
// parameters name "a" and ms 100. Without a guid the "GUID" key is left out altogether, not
// written as an empty string.
inline engine::Json Entry(const std::string& type, const std::string& name, int ms, const std::string& guid = "") {
    engine::Json parameters = engine::Json::object();
    parameters["name"] = name;
    parameters["ms"] = ms;
    if (!guid.empty()) parameters["GUID"] = guid;
    return engine::Json{{"type", type}, {"parameters", parameters}};
}

class TimelineWorld : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        // A new GUID in the name gives each test its own folder, so tests running side by side do
        // not meet and TearDown can delete the whole tree.
        root = fs::temp_directory_path() / ("timeline-" + engine::Guid::NewGuid().ToString('N'));
        fs::create_directories(root);
        store = std::make_unique<NormalFileWrapper>(root.string());
        for (const char* type : {"scene", "dialogue", "music", "effect"}) {
            // type points at a string literal, which outlives the lambda, so capturing the bare
            // pointer is enough. Capturing this ties the registered kinds to the fixture's
            // lifetime.
            kinds.Register(type, [this, type](engine::Object& o) { return o.AddComponent<TimedInstruction>(type, &journal); });
        }
        // Registered under a known document type so that it reaches the tree.
        kinds.Register("action", [this](engine::Object& o) { return o.AddComponent<TimedInstruction>("boom", &journal); });
        // This call and the next pass addresses of fixture members to static functions; TearDown
        // takes both back before the members are destroyed, so the next test does not meet a
        // dangling pointer.
        ITimelineActionFactory::Provide(&factory);
        InstructionTrack::SetPreviewCamera(&previewCamera);
        loop.SetRenderCallback([this] { RenderTime::UpdateCurrentTimeMS(stepper.Delta()); });
    }
    void TearDown() override {
        ITimelineActionFactory::Provide(nullptr);
        InstructionTrack::SetPreviewCamera(nullptr);
        // Members are destroyed only after TearDown, so the scene and the store still exist here
        // and outlast their folder.
        std::filesystem::remove_all(root);
    }

    // Writes the document, opens and activates it; the manuscript is active on return.
    Manuscript* Open(const std::vector<engine::Json>& instructions, int selectedIndex = 0, ManuscriptEvents* events = nullptr) {
        const std::string id = engine::Guid::NewGuid().ToString('D');
        engine::Json document = {{"id", id}, {"name", "Film"}, {"dateCreated", "01/02/2024 10:00:00"}, {"thumbnail", ""},
                                 {"lengthSeconds", nullptr}, {"aspectRatio", "1"}};
        // Copied before the recordings and contents are added, so Initialize receives only the
        // descriptive fields and the instructions have to come from the file.
        engine::Json header = document;
        document["voicerecordings"] = engine::Json::array();
        document["contents"] = {{"selectedIndex", selectedIndex}, {"instructions", instructions}};
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before FindFile looks for it.
        std::ofstream(root / (id + ".quordoc")) << document.dump(2);

        Manuscript* m = scene.CreateObject("m")->AddComponent<Manuscript>();
        m->SetInstructionKinds(&kinds);
        stepper.Step(1);
        m->Initialize(std::make_shared<engine::Json>(header), store->FindFile("", id + ".quordoc"), nullptr, {}, {},
                      store.get(), events, nullptr);
        m->OnQuorvaneAnimatorLoaded(nullptr);
        m->OnDovinaAnimatorLoaded(nullptr);
        m->OnExtrasLoaded(nullptr, nullptr);
        EXPECT_TRUE(m->ActivateManuscript(&loadState));
        // Activation may take several frames. The loop ends as soon as the manuscript is active
        // and no longer updating; the limit of 30 steps turns a load that never finishes into a
        // failed expectation below instead of a hang.
        for (int i = 0; i < 30 && (m->IsUpdating || !m->IsActive); ++i) stepper.Step(1);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // a pointer. After a failure the test therefore carries on with m.
        EXPECT_TRUE(m->IsActive);
        EXPECT_EQ(loadState.GetState(), ManuscriptLoadingState::ManuscriptActive);
        documentPath = root / (id + ".quordoc");
        return m;
    }

    // Reads the file anew each time, so it shows what has been saved and not the state in memory.
    // The path is set at the end of Open, so with two documents opened this is the second one.
    engine::Json SavedDocument() const {
        std::ifstream in(documentPath);
        std::stringstream s;
        s << in.rdbuf();
        return engine::Json::parse(s.str());
    }

    // Names from the serialized list, whereas TreeNames takes them from the live containers;
    // comparing the two shows whether list and tree agree.
    static std::vector<std::string> ListNames(const Manuscript& m) {
        std::vector<std::string> names;
        for (const SerializedEntry& e : *m.SerializedInstructions()) names.push_back(NameOf(*e.jToken));
        return names;
    }
    static std::vector<std::string> TreeNames(const Manuscript& m) {
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < m.TrackLength(); ++i) {
            PlayableContainerPtr cell = m.GetPlayableContainerAtIndex(i);
            // The cast relies on all kinds registered in SetUp creating a TimedInstruction;
            // registering another class would break it. An empty cell gives "-", so positions
            // still match track indices.
            names.push_back(cell ? static_cast<TimedInstruction*>(cell->instruction.Get())->Label() : "-");
        }
        return names;
    }
    static std::vector<std::string> CameraLabels(const Manuscript& m) {
        std::vector<std::string> labels;
        // Holds only while JournalFactory is the provider of camera actions, since it makes
        // nothing but JournalCamera.
        for (const auto& a : m.CameraActions) labels.push_back(a ? static_cast<JournalCamera*>(a.get())->Label() : "-");
        return labels;
    }
    static std::vector<int> StartTimes(const Manuscript& m) {
        std::vector<int> starts;
        for (std::int32_t i = 0; i < m.TrackLength(); ++i) starts.push_back(m.MainTrack()->GetStartTime(i));
        return starts;
    }

    // Declaration order matters. The journal comes first and so is destroyed last, after the scene
    // whose instructions point to it; the factory, kinds, store and load state also outlast the
    // scene. loop is built on scene and stepper on loop, so each must follow the one it uses.
    Journal journal;
    JournalFactory factory{&journal};
    NullPreviewCamera previewCamera;
    InstructionKindRegistry kinds;
    std::filesystem::path root;
    std::filesystem::path documentPath;
    std::unique_ptr<NormalFileWrapper> store;
    ManuscriptLoadState loadState;
    engine::Scene scene;
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop};
};

} // namespace qv::test
