// Manuscript documents and edit packets, through the program's instruction kinds. The input is a
// document, then (after a line "%%") a JSON array of edit packets:
//   {"type": 0..5 (update, add, remove, move, select, camera), "index": n, "entry": {...},
//    "indexFrom": n, "indexTo": n, "forceUpdate": bool}
// The document is opened and activated as the library opens one, the packets go through the edit
// queue frame by frame. Whatever the bytes: an open either fails or activates within its frames,
// every packet is answered exactly once, and the document on disk always lists the entries the
// manuscript holds (an edit that fails is rolled back, never half applied).
#include "fuzz/FuzzSupport.h"

#include "engine/FrameStepper.h"
#include "engine/Json.h"
#include "engine/Loop.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/startup/EmptyCatalogue.h"
#include "host/files/NormalFileWrapper.h"
#include "content/ContentBase.h"
#include "manuscript/ITimelineActionFactory.h"
#include "manuscript/InstructionKindRegistry.h"
#include "manuscript/InstructionTrack.h"
#include "manuscript/Manuscript.h"
#include "content/ManuscriptLoadState.h"
#include "manuscript/RenderTime.h"
#include "manuscript/UpdatePacket.h"
#include "staging/ActionInstruction.h"
#include "staging/DialogueInstruction.h"
#include "staging/MediaInstructionKinds.h"
#include "staging/SceneInstruction.h"
#include "staging/TimelineActionFactory.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Opens one manuscript from a scratch file, queues edits and then compares its entry list with the
// file on disk. LLVMFuzzerInitialize builds the shared Services once; each input then gets its own
// scratch folder, store, scene and loop. Frames pass only when the stepper is stepped, so opening
// and editing each have a frame budget. EntryCount is used on the document in memory and, through
// SavedCount, on the saved one, so both are counted by the same rule.
constexpr const char* kId = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr int kOpenFrames = 40;
constexpr int kFramesPerPacket = 12;
constexpr std::size_t kMaxPackets = 16;

// The constructor hands out this object's address, so it has to outlive its users; it sits in
// Services, which is never deleted.
class Catalogue : public qv::EmptyCatalogue<qv::ContentBase> {
public:
    Catalogue() : EmptyCatalogue("FuzzCatalogue") { qv::ContentServiceProvider::ProvideContentService(this); }
};

// Members are built before the constructor body runs, so kinds is ready when the register calls
// fill it.
struct Services {
    Services() {
        qv::SceneInstruction::Register(kinds);
        qv::DialogueInstruction::RegisterKind(kinds);
        qv::ActionInstruction::RegisterKind(kinds);
        qv::MediaInstructionKinds::Register(kinds);
        qv::ITimelineActionFactory::Provide(&qv::TimelineActionFactory::Shared());
    }
    qv::InstructionKindRegistry kinds;
    Catalogue catalogue;
};

Services* g_services = nullptr;

// A null result or an exception counts as zero entries, so an unreadable document and an empty one
// look the same here.
std::size_t EntryCount(const engine::Json& document) {
    try {
        auto entries = qv::Manuscript::ParseInstructionsToEntries(document);
        return entries ? static_cast<std::size_t>(entries->Count()) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

std::size_t SavedCount(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const auto document = engine::Json::parse(text.str(), nullptr, false);
    qvfuzz::Check(!document.is_discarded(), "the saved document is not JSON");
    return EntryCount(document);
}

// Gives nothing for a missing member or a wrong type; 2.0 is not an integer here. Integers are
// range-tested as 64 bits, before the cast to T could cut them: 1001 is dropped.
template <class T>
std::optional<T> Member(const engine::Json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) return std::nullopt;
    if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) return std::nullopt;
    } else {
        if (!it->is_number_integer()) return std::nullopt;
        const auto v = it->get<std::int64_t>();
        if (v < -1000 || v > 1000) return std::nullopt;
        return static_cast<T>(v);
    }
    return it->get<T>();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qvfuzz::Initialize(argc, argv, {.timeoutSeconds = 20, .maxLen = 32 * 1024});
    g_services = new Services();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [documentText, packetText] = qvfuzz::Split({data, size}, "\n%%\n");
    engine::Json document = engine::Json::parse(documentText, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return 0;
    engine::Json packets = engine::Json::parse(packetText.empty() ? std::string_view("[]") : packetText, nullptr, false);
    // Bad packets do not waste the document: it is still opened, with no edits.
    if (packets.is_discarded() || !packets.is_array()) packets = engine::Json::array();

    const fs::path& root = qvfuzz::ResetScratch();
    // Replaces whatever id the input had, so the id in the document agrees with the file name
    // built from kId.
    document["id"] = kId;
    const fs::path path = root / (std::string(kId) + ".quordoc");
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // store looks for it. Invalid UTF-8 is replaced, as dump would otherwise throw.
    std::ofstream(path) << document.dump(-1, ' ', false, engine::Json::error_handler_t::replace);
    engine::Json header = engine::Json::object();
    for (const char* key : {"id", "name", "dateCreated", "thumbnail", "lengthSeconds", "aspectRatio"}) {
        if (document.contains(key)) header[key] = document[key];
    }

    qv::NormalFileWrapper store(root.string());
    qv::ManuscriptLoadState loadState;
    engine::Scene scene;
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop};
    loop.SetRenderCallback([&] { qv::RenderTime::UpdateCurrentTimeMS(stepper.Delta()); });

    qv::Manuscript* manuscript = scene.CreateObject("manuscript")->AddComponent<qv::Manuscript>();
    manuscript->SetInstructionKinds(&g_services->kinds);
    stepper.Step(1);
    try {
        manuscript->Initialize(std::make_shared<engine::Json>(header), store.FindFile("", std::string(kId) + ".quordoc"),
                               nullptr, {}, {}, &store, nullptr, nullptr);
    } catch (const std::invalid_argument&) {
        return 0;  // a header member that is not the number it should be
    }
    manuscript->OnQuorvaneAnimatorLoaded(nullptr);
    manuscript->OnDovinaAnimatorLoaded(nullptr);
    manuscript->OnExtrasLoaded(nullptr, nullptr);
    if (!manuscript->ActivateManuscript(&loadState)) return 0;
    for (int i = 0; i < kOpenFrames && (manuscript->IsUpdating || !manuscript->IsActive); ++i) stepper.Step(1);
    if (!manuscript->IsActive) return 0;
    qvfuzz::Check(manuscript->SerializedInstructions() != nullptr, "an active manuscript without an entry list");
    // Entries no kind knows stay in the document, off the list; edits keep them.
    const std::size_t listed = static_cast<std::size_t>(manuscript->SerializedInstructions()->Count());
    const std::size_t documented = EntryCount(document);
    // Also keeps the unsigned subtraction below from wrapping.
    qvfuzz::Check(documented >= listed, "the manuscript lists more entries than its document holds");
    // With 5 entries in the document and 3 listed, 2 are off the list; after one successful add
    // the list has 4 and the file must have 6.
    const std::size_t offList = documented - listed;

    std::map<std::size_t, int> answers;
    std::size_t sent = 0;
    for (const auto& p : packets) {
        if (sent == kMaxPackets) break;
        if (!p.is_object()) continue;
        const auto type = Member<int>(p, "type");
        // The range is checked before the number is cast to UpdatePacketType. Skipped packets do
        // not count towards kMaxPackets.
        if (!type || *type < 0 || *type > 5) continue;
        qv::JsonPtr entry;
        if (auto e = p.find("entry"); e != p.end()) entry = std::make_shared<engine::Json>(*e);
        qv::PacketArgs args;
        // Absent arguments stay out of args, while an absent index becomes 0.
        if (auto v = Member<int>(p, "indexFrom")) args["indexFrom"] = *v;
        if (auto v = Member<int>(p, "indexTo")) args["indexTo"] = *v;
        if (auto v = Member<bool>(p, "forceUpdate")) args["forceUpdate"] = *v;
        const std::size_t n = sent++;
        // Entered as zero before queueing, so a packet that is never answered still shows up in
        // the check below.
        answers[n] = 0;
        manuscript->AddPacketToQueue(std::make_shared<qv::UpdatePacket>(
            entry, Member<int>(p, "index").value_or(0), false, static_cast<qv::UpdatePacketType>(*type), args,
            [&answers, n](bool, const engine::Json&, qv::Manuscript*) { ++answers[n]; }));
    }
    // One packet's worth of frames is added on top: 3 packets get 48 frames, and none still get
    // 12.
    for (int i = 0; i < kFramesPerPacket * static_cast<int>(sent + 1); ++i) stepper.Step(1);
    for (const auto& [n, count] : answers) qvfuzz::Check(count == 1, "an edit packet was answered " + std::to_string(count) + " times");
    // During an update the file and the list may be at different stages, so they are compared only
    // when idle.
    if (!manuscript->IsUpdating) {
        const std::size_t saved = SavedCount(path);
        const std::size_t now = static_cast<std::size_t>(manuscript->SerializedInstructions()->Count());
        qvfuzz::Check(saved == now + offList, "the saved document holds " + std::to_string(saved) + " entries, the list " +
                                                  std::to_string(now) + " and " + std::to_string(offList) + " were off it");
    }
    // Unload comes first because the manuscript is a component in the scene and DestroyAll takes
    // it away.
    manuscript->Unload(&loadState);
    scene.DestroyAll();
    return 0;
}
