/*
 * Answers lookups of stored facial animations and hands out the tables that tie channel names to a
 * face. Instantiate parses an asset into a data source and gives it to a new component; Awake
 * copies the lists out of that source, builds the lookup map and the binding tables, and registers
 * the component. A lookup passes from GetFacialAnimation to Search, which may call
 * GetFacialAnimation again with a more general stance, the two sharing searchDepth as their count
 * of attempts.
 */
#include "animation/actors/FacialAnimationDatabase.h"

#include "animation/actors/DovinaTransformBindings.h"
#include "animation/actors/FacialAnimationJson.h"
#include "animation/actors/QuorvaneTransformBindings.h"

#include "engine/AssetArchive.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "host/platform/CrashHelp.h"

#include <exception>
#include <string>
#include <utility>

namespace qv {

namespace {

// Not an owning pointer: Awake sets it, the latest component to awake wins, and OnDestroy clears
// it.
FacialAnimationDatabase* instance = nullptr;

// Only the letters A to Z are folded; other bytes, such as those of accented letters in UTF-8,
// must match exactly. The size check comes first so that b[i] stays in range.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string ToLowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// True when at least one flag is common to both, which is how a single stance is tested against a
// group of stances.
bool SharesBit(Stance a, Stance b) { return (static_cast<int>(a) & static_cast<int>(b)) != 0; }

} // namespace

FacialAnimationDatabase::FacialAnimationDatabase(std::shared_ptr<const IFacialAnimationDataSource> source)
    : source(std::move(source)) {}

FacialAnimationDatabase* FacialAnimationDatabase::Instance() { return instance; }

std::shared_ptr<const TransformBindings> FacialAnimationDatabase::BindingsFor(QCDCharacterType characterType) {
    // A registered database answers alone, and gives nullptr for a kind it has no table for. The
    // tables below are made once, on the first call without a database, and there every kind other
    // than Dovina gets the Quorvane table.
    if (instance != nullptr) return instance->GetTransformBindings(characterType);
    static const auto quorvane = std::make_shared<const QuorvaneTransformBindings>();
    static const auto dovina = std::make_shared<const DovinaTransformBindings>();
    return characterType == QCDCharacterType::Dovina ? std::shared_ptr<const TransformBindings>(dovina)
                                                     : std::shared_ptr<const TransformBindings>(quorvane);
}

engine::Object* FacialAnimationDatabase::Instantiate(engine::Scene& scene, const engine::ArchiveAsset& asset) {
    std::string error;
    const std::string text(asset.bytes.begin(), asset.bytes.end());
    std::shared_ptr<FacialAnimationJson> records = FacialAnimationJson::Parse(text, &error);
    // Parsing comes before CreateObject, so data that is refused leaves no object behind in the
    // scene.
    if (records == nullptr) {
        engine::Log::Error("Facial animation data \"" + asset.name + "\" can not be read: " + error);
        return nullptr;
    }
    engine::Object* object = scene.CreateObject(asset.name);
    object->AddComponent<FacialAnimationDatabase>(std::move(records));
    return object;
}

engine::Object* FacialAnimationDatabase::Instantiate(engine::Scene& scene, const engine::AssetArchive& archive) {
    const std::vector<std::string> names = archive.GetAllAssetNames();
    // The empty check has to come first, since front() on an empty vector is undefined.
    const engine::ArchiveAsset* asset = names.empty() ? nullptr : archive.FindAsset(names.front());
    if (asset == nullptr) {
        engine::Log::Error("Facial animation archive \"" + archive.Name() + "\" holds no asset");
        return nullptr;
    }
    return Instantiate(scene, *asset);
}

// The maps are filled before Provide, so whoever asks through IFaceRigBindings finds the tables in
// place. Until this has run the map of kinds is empty and every lookup gives nullptr.
void FacialAnimationDatabase::Awake() {
    instance = this;
    searchDepth = 0;
    if (source != nullptr) {
        dialogueDatabase = source->ReadList("dialogueDatabase");
        idleDatabase = source->ReadList("idleDatabase");
        ccDatabase = source->ReadList("ccDatabase");
        actionDatabase = source->ReadList("actionDatabase");
        extraDatabase = source->ReadList("extraDatabase");
    }
    InitializeDatabases();
    CreateBindings();
    IFaceRigBindings::Provide(this);
}

void FacialAnimationDatabase::OnDestroy() {
    // Both registrations are compared with this object first, so destroying an older database does
    // not unregister a newer one.
    if (instance == this) instance = nullptr;
    if (IFaceRigBindings::Current() == this) IFaceRigBindings::Provide(nullptr);
}

// The source is not read again, so the lists stay empty afterwards. Clips that already hold a
// binding table keep it through their shared pointer.
void FacialAnimationDatabase::Initialize() {
    dialogueDatabase.clear();
    idleDatabase.clear();
    ccDatabase.clear();
    actionDatabase.clear();
    extraDatabase.clear();
    InitializeDatabases();
    CreateBindings();
}

void FacialAnimationDatabase::InitializeDatabases() {
    // Several kinds share one list: "listen" and "sound" search the same records as "dialogue".
    // The values point at this object's own lists, so clearing a list needs no change here. Kinds
    // are matched with case, unlike action ids.
    databases = {
        {"action", &actionDatabase}, {"dialogue", &dialogueDatabase}, {"listen", &dialogueDatabase},
        {"sound", &dialogueDatabase}, {"idle", &idleDatabase},        {"scene", &idleDatabase},
        {"music", &idleDatabase},     {"Creator", &ccDatabase},       {"extras", &extraDatabase},
    };
}

void FacialAnimationDatabase::CreateBindings() {
    transformBindings = {
        {QCDCharacterType::Quorvane, std::make_shared<const QuorvaneTransformBindings>()},
        {QCDCharacterType::Dovina, std::make_shared<const DovinaTransformBindings>()},
    };
}

std::shared_ptr<const TransformBindings> FacialAnimationDatabase::GetTransformBindings(QCDCharacterType characterType) const {
    auto it = transformBindings.find(characterType);
    return it == transformBindings.end() ? nullptr : it->second;
}

std::vector<std::string> FacialAnimationDatabase::GetBoundNames(QCDCharacterType kind, const std::string& faceJoint) const {
    auto bindings = GetTransformBindings(kind);
    // Without a table for the kind the joint stands for itself: its own name comes back as the
    // only entry.
    return bindings != nullptr ? bindings->GetBoundNames(faceJoint) : std::vector<std::string>{faceJoint};
}

FacialAnimationDatabase::RecordPtr FacialAnimationDatabase::GetFacialAnimation(std::string_view type,
                                                                               std::string_view actionID,
                                                                               InteractionAnimationType interactionType,
                                                                               Stance stance) {
    // Search dereferences the map entry for the type without a check and relies on this test.
    if (databases.find(type) == databases.end()) return nullptr;
    RecordPtr result;
    try {
        result = Search(type, actionID, interactionType, stance);
    } catch (const std::exception& e) {
        // A failed search is reported and then counts as no match, so the caller sees only
        // nullptr.
        CrashHelp::Report("AnimationMetaDatabase", e.what(), e);
        result = nullptr;
    }
    // Reset on failure as well as on success; otherwise the next lookup would start at a higher
    // depth and lose its fallbacks.
    searchDepth = 0;
    return result;
}

// The depth counts the nested attempts of one lookup; each nested lookup resets it on return,
// which bounds the fallbacks of one call to three searches.
FacialAnimationDatabase::RecordPtr FacialAnimationDatabase::Search(std::string_view type, std::string_view actionID,
                                                                   InteractionAnimationType interactionType,
                                                                   Stance stance) {
    // Nested lookups get a view of this string, which lives until they have returned.
    const std::string id = ToLowerAscii(actionID);
    const RecordList& list = *databases.find(type)->second;
    ++searchDepth;
    for (const RecordPtr& record : list) {
        // The stance must be equal as a whole here; shared flags matter only for the fallbacks
        // below. Among several matching records the first in the list wins.
        if (record != nullptr && EqualsIgnoringCase(record->ID, id) && record->Stance == static_cast<int>(stance) &&
            record->InteractionType == interactionType) {
            return record;
        }
    }
    if (searchDepth > MaxSearchDepth) return nullptr;
    RecordPtr result;
    // For a stance in the UseSitting group alone, depth 1 searches that stance, depth 2
    // SittingNormal and depth 3 StandingNormal, where the check above ends the chain. The branch
    // is chosen before the nested call, which sets searchDepth back to 0.
    if (searchDepth == 1) {
        if (SharesBit(stance, Stance::UseStanding)) {
            result = GetFacialAnimation(type, id, interactionType, Stance::StandingNormal);
        }
        if (SharesBit(stance, Stance::UseSitting)) {
            result = GetFacialAnimation(type, id, interactionType, Stance::SittingNormal);
        }
    } else if (searchDepth == 2) {
        result = GetFacialAnimation(type, id, interactionType, Stance::StandingNormal);
    }
    return result;
}

} // namespace qv
