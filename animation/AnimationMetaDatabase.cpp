/*
 * Looks up animation records by kind, id and stance, and falls back to a more general stance when
 * the exact one is absent. Awake registers the instance and fills the lists from the source, then
 * builds the table from kind names to lists. A lookup enters through GetMeta, which checks the
 * kind and calls Search; Search calls back into GetMeta for each fallback stance. Both share
 * searchDepth, so lookups change the object and must not run concurrently on it.
 */
#include "animation/AnimationMetaDatabase.h"

#include "host/platform/CrashHelp.h"

#include <exception>
#include <utility>

namespace qv {
namespace {

AnimationMetaDatabase* instance = nullptr;

std::string ToLowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

} // namespace

AnimationMetaDatabase::AnimationMetaDatabase(std::shared_ptr<const IAnimationMetaDataSource> source)
    : source(std::move(source)) {}

AnimationMetaDatabase* AnimationMetaDatabase::Instance() { return instance; }

// The last component to awake replaces the one registered before. Without a source the lists stay
// as they were, but the kind table is still built; until then GetMeta finds no kind at all.
void AnimationMetaDatabase::Awake() {
    instance = this;
    if (source != nullptr) {
        dialogueDatabase = source->ReadList("dialogueDatabase");
        listenDatabase = source->ReadList("listenDatabase");
        idleDatabase = source->ReadList("idleDatabase");
        actionDatabase = source->ReadList("actionDatabase");
        ccDatabase = source->ReadList("ccDatabase");
        extraDatabase = source->ReadList("extraDatabase");
    }
    InitializeDatabases();
}

void AnimationMetaDatabase::OnDestroy() {
    // Tests for itself first, so destroying an older component leaves a newer registration in
    // place.
    if (instance == this) instance = nullptr;
}

void AnimationMetaDatabase::Initialize() {
    dialogueDatabase.clear();
    listenDatabase.clear();
    idleDatabase.clear();
    actionDatabase.clear();
    ccDatabase.clear();
    extraDatabase.clear();
    InitializeDatabases();
}

void AnimationMetaDatabase::InitializeDatabases() {
    // The table points at the member lists, so refilling or clearing them needs no rebuild.
    // Several kinds share a list: "sound" reads the dialogue records, "scene" and "music" the idle
    // ones.
    databases = {
        {"action", &actionDatabase}, {"dialogue", &dialogueDatabase}, {"listen", &listenDatabase},
        {"sound", &dialogueDatabase}, {"idle", &idleDatabase},         {"scene", &idleDatabase},
        {"music", &idleDatabase},     {"cc", &ccDatabase},             {"extras", &extraDatabase},
    };
}

const MetaInfoItem* AnimationMetaDatabase::GetMeta(std::string_view type, std::string_view actionID,
                                                   std::string_view stance) {
    // Search dereferences the same find without a check, so an unknown kind has to stop here.
    if (databases.find(type) == databases.end()) return nullptr;
    const MetaInfoItem* result = nullptr;
    try {
        result = Search(type, actionID, stance);
    } catch (const std::exception& e) {
        CrashHelp::Report("AnimationMetaDatabase", e.what(), e);
        result = nullptr;
    }
    // Reached after an exception too; a depth left above 0 would cost the next lookup its
    // fallbacks.
    searchDepth = 0;
    return result;
}

// The depth counts the nested attempts of one lookup; each nested lookup resets it on return,
// which is what bounds the fallbacks to three searches.
const MetaInfoItem* AnimationMetaDatabase::Search(std::string_view type, std::string_view actionID,
                                                  std::string_view stance) {
    const std::string id = ToLowerAscii(actionID);
    const MetaList& list = *databases.find(type)->second;
    ++searchDepth;

    bool idUnderOtherStance = false;
    for (const MetaInfoItem& item : list) {
        if (item.ID != id) continue;
        // The exact match is tested before the depth limit, so the third search can still succeed.
        // For "SittingTable" the searches run at depth 1 for that stance, 2 for SittingNormal and
        // 3 for StandingNormal.
        if (item.Stance == stance) return &item;
        idUnderOtherStance = true;
    }
    if (!idUnderOtherStance) return nullptr;

    if (searchDepth > MaxSearchDepth) return nullptr;
    const MetaInfoItem* result = nullptr;
    if (searchDepth == 1) {
        if (stance.find("Sitting") != std::string_view::npos) result = GetMeta(type, id, "SittingNormal");
        if (stance.find("Standing") != std::string_view::npos) result = GetMeta(type, id, "StandingNormal");
    } else if (searchDepth == 2) {
        result = GetMeta(type, id, "StandingNormal");
    }
    return result;
}

} // namespace qv
