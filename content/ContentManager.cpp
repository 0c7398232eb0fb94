/*
 * Fills the application's content catalogue and answers questions about it. InstallStartupHook
 * gives start-up two functions: one adds the component and runs Setup, the other runs Initialize,
 * which gathers the packed and installed folders into one load request. UpdateDatabase queues that
 * request, and later installs, as updates of this catalogue, and VersionControlBundle decides
 * whether an arriving record may take its id. The voice lookups and GetContentAsJSON read the
 * stored records, so their answers depend on what has been loaded so far. Setup must come before
 * Initialize, which uses its file index and job limit.
 */
#include "content/ContentManager.h"

#include "content/ActorContent.h"
#include "content/ContentDatabaseVersionControl.h"
#include "content/ContentLoaderFactory.h"
#include "content/LoadCustomContentCommand.h"
#include "content/MusicContent.h"
#include "content/SceneContent.h"
#include "content/UnzipVoiceContent.h"
#include "content/VoiceLoadCommands.h"
#include "host/files/FilePaths.h"
#include "host/startup/UserInterface.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <thread>

namespace qv {
namespace {

// Borrowed pointer to the component that awoke last; it owns nothing and is null before Awake.
ContentManager* gInstance = nullptr;

std::string Lower(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// With start position 0, rfind can only match at the very beginning, so the rest of the text is
// not searched. An empty prefix matches every text.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

int ProcessorCount() {
    // hardware_concurrency may return 0 when the count is unknown; using 1 then keeps the job
    // limit in Setup above zero.
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

// A packed folder's files at any depth, location BuiltinPath; nothing when the index lacks it.
void PushPacked(ContentLoadRequest<ContentBase>& request, const CachedAssetsPath* root, const std::string& folder,
                const std::vector<std::string>& extensions, std::int32_t priority) {
    const CachedAssetsPath* node = root ? root->FindAssetPath(folder) : nullptr;
    // A missing index or folder is not an error: the request is left as it was, so a package may
    // ship without some of the folders.
    if (!node) return;
    std::vector<FileHandlePtr> files;
    node->FindContentInternal(files, extensions);
    ContentLoaderBase<ContentBase>::PushInternalPaths(request, &files, ContentLocation::BuiltinPath, priority);
}

} // namespace

ContentManager* ContentManager::Instance() { return gInstance; }

// A second catalogue that awakes replaces the first as the instance.
void ContentManager::Awake() { gInstance = this; }

void ContentManager::OnDestroy() {
    ContentLoaderBase<ContentBase>::OnDestroy();
    // Cleared only while it still points here, so destroying an older catalogue does not unset a
    // newer one.
    if (gInstance == this) gInstance = nullptr;
}

void ContentManager::InstallStartupHook() {
    // Has to be installed before start-up calls these functions. Both lambdas capture nothing, so
    // they hold no reference to a catalogue.
    UserInterface::CreateContentDatabase.create = [](engine::Object& object,
                                                     std::shared_ptr<const CachedAssetsPath> cachedPaths) {
        auto* catalogue = object.AddComponent<ContentManager>();
        catalogue->Setup(std::move(cachedPaths), false);
        // Only reported: the catalogue is still returned, and start-up goes on without the voice
        // load commands.
        if (!VoiceLoadCommands::Installed()) engine::Log::Error("ContentManager: no voice load commands are installed");
        return static_cast<IContentManager<ContentBase>*>(catalogue);
    };
    UserInterface::CreateContentDatabase.initialize = [](IContentManager<ContentBase>& database,
                                                         const BuildSetting& setting,
                                                         std::function<void(float)> progress) {
        // The host passes only the interface; a database of another class is left alone, and its
        // progress callback is dropped.
        if (auto* catalogue = dynamic_cast<ContentManager*>(&database)) {
            catalogue->Initialize(setting, std::move(progress), nullptr, false);
        }
    };
}

void ContentManager::Setup(std::shared_ptr<const CachedAssetsPath> cachedPaths, bool externalUpdate) {
    SetCachedPaths(std::move(cachedPaths));
    Init(externalUpdate);
    // The limit scales with the machine: 8 processors give 8 * 16 = 128 jobs.
    SetMaxJobs(ProcessorCount() * kJobsPerCore);
}

void ContentManager::Initialize(const BuildSetting& setting, std::function<void(float)> progress,
                                std::function<void(bool)> ready, bool editorMode) {
    // The defaults are set here and in ActorContent's statics before the request is queued, so
    // they are in place before any record of this load is made.
    defaultFemaleVoice = setting.DefaultFemaleVoice.value_or("");
    defaultMaleVoice = setting.DefaultMaleVoice.value_or("");
    ActorContent::DEFAULT_FEMALE_VOICE = defaultFemaleVoice;
    ActorContent::DEFAULT_MALE_VOICE = defaultMaleVoice;
    // Must run before the folders are listed below, otherwise the files it removes could still be
    // queued for loading.
    DeleteOldContent();

    auto request = std::make_shared<Request>(CachedPaths(), editorMode);
    request->SetHandlerFactory(std::make_shared<ContentLoaderFactory>());
    // This entry has no content file that a folder search could find, so its finished record is
    // pushed directly, into the same queue as content files.
    request->PushExternalContentLoadCommand(
        std::make_shared<LoadCustomContentCommand>(
            std::make_shared<CustomMusicContent>("music.stopmusic", "Music Stops", "Music Stops", 0u,
                                                 ContentLocation::BuiltinPath),
            LoadPriority::Normal),
        Request::kContentFileQueue);

    // Borrowed from the index that Setup stored. When it is null, each PushPacked call does
    // nothing and only the FindContent folders are listed.
    const CachedAssetsPath* root = CachedPaths().get();
    const std::vector<std::string> content = {".qcf", ".content"};
    const std::string contentFolder = FilePaths::LocalContentPath();
    // Packed content from characters to custom characters gets priority 3, installed content and
    // videos 2, and voices, animation data and animators 1. Keep to this scale when adding a
    // folder.
    PushPacked(*request, root, FilePaths::BuiltinCharactersPath, content, 3);
    PushPacked(*request, root, FilePaths::BuiltinExtrasPath, {".qcf"}, 3);
    PushPacked(*request, root, FilePaths::BuiltinScenesPath, content, 3);
    PushPacked(*request, root, FilePaths::BuiltinMusicPath, content, 3);
    PushPacked(*request, root, FilePaths::BuiltinSoundsPath, content, 3);
    PushPacked(*request, root, FilePaths::BuiltinVideosPath, {".mp4"}, 3);
    PushPacked(*request, root, FilePaths::BuiltinPlotsPath, {".quordoc"}, 3);
    PushPacked(*request, root, FilePaths::BuiltinCustomCharactersPath, {".qcd"}, 3);
    FindContent(*request, contentFolder, content, ContentLocation::DocumentsPath, 2);
    PushPacked(*request, root, FilePaths::BuiltinVoiceSamplesPath, {".voicemeta"}, 1);
    PushPacked(*request, root, FilePaths::BuiltinVoicesPath, {".voicemeta"}, 1);
    FindContent(*request, FilePaths::LocalVoicesPath(), {".voicemeta", ".zip"}, ContentLocation::DocumentsPath, 1);
    // A language archive is deleted once unpacked: its voices are found here at the next start.
    FindContent(*request, FilePaths::LocalLanguagesPath(), {".voicemeta", ".zip"}, ContentLocation::DocumentsPath, 1);
    PushPacked(*request, root, FilePaths::AnimationMetaData, {".animationdata"}, 1);
    PushPacked(*request, root, FilePaths::FacialAnimationData, {".facialanimation"}, 1);
    // Second search of the same folder as above, now for videos. The two extension lists do not
    // overlap, so no file is queued twice.
    FindContent(*request, contentFolder, {".mp4"}, ContentLocation::DocumentsPath, 2);
    PushPacked(*request, root, FilePaths::BuiltinAnimatorsPath, {".animator", ".controller"}, 1);
    FindContent(*request, FilePaths::LocalAnimatorsPath(), {".animator", ".controller"}, ContentLocation::DocumentsPath, 1);

    // Handed over only when the request is complete; the load itself happens in later frames, and
    // its end is told through ready.
    UpdateDatabase(std::make_shared<DatabaseUpdateObject<ContentBase>>(request, std::move(progress), std::move(ready),
                                                                        MaxJobs(), true));
}

void ContentManager::InitializeNewCustomCharacter(const std::string& id, std::shared_ptr<CharacterReference> character,
                                                  std::optional<VoiceEffect> voiceEffect, IFileWrapper* fileWrapper) {
    // Built before the old record is removed: if the constructor throws, the catalogue still holds
    // what it had under this id.
    auto record = std::make_shared<ActorContent>(id, std::move(character), std::move(voiceEffect), fileWrapper, false);
    RemoveContentData(id);
    AvailableContent[id] = std::move(record);
}

void ContentManager::DeleteOldContent() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = FilePaths::LocalVoicesPath();
    // An archive unpacked when the program ended leaves its own folder; the archive itself stays.
    RemoveUnzipLeftovers(folder);
    RemoveUnzipLeftovers(FilePaths::LocalLanguagesPath());
    // With an error code, a folder that is missing or cannot be opened gives an empty loop instead
    // of an exception. The iterator does not descend into subfolders.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::error_code typeError;
        // A failed type query returns false, so such an entry is skipped. The comparison is exact:
        // "a.voice" goes, "a.VOICE" stays.
        if (!entry.is_regular_file(typeError) || entry.path().extension() != ".voice") continue;
        std::error_code removeError;
        // remove also returns false when the file is already gone; only a set error code is a real
        // failure worth a warning.
        if (!fs::remove(entry.path(), removeError) && removeError) {
            engine::Log::Warning("Cannot delete " + entry.path().string() + ": " + removeError.message());
        }
    }
}

// The entry point for start-up and for the install steps of downloads. The update learns its
// database before it is queued, so it cannot run without one; a null update is ignored.
void ContentManager::UpdateDatabase(UpdatePtr update) {
    if (!update) return;
    update->SetContentDatabase(this);
    AddDatabaseUpdate(std::move(update));
}

// False for records that are not voices and for voice records without voice data, so callers may
// pass any record.
bool ContentManager::IsSampleVoice(const ContentBase& record) {
    const auto* voice = dynamic_cast<const VoiceContent*>(&record);
    return voice && voice->Voice() && VoiceLoadCommands::EngineOf(*voice->Voice()) == VoiceLoadCommands::Engine::Sample;
}

// Refuses an empty id or null record, then protects a working record from a broken newcomer, and
// leaves the remaining cases to SettleLoadedRecord.
bool ContentManager::VersionControlBundle(const std::string& id, RecordPtr record, ContentLoadType) {
    if (!record || id.empty()) return false;
    // A new record that does not validate never pushes out a working one: the install reports
    // failure and the old content stays usable.
    if (ContentBase* stored = GetContentData(record->ID);
        stored && stored->Validate() && !IsSampleVoice(*stored) && !dynamic_cast<const InvalidContent*>(record.get()) &&
        !record->Validate()) {
        engine::Log::Warning("Loaded content does not validate; keeping the installed " + record->ID);
        // Needs the record alive, which holds here because it is moved away only on the path
        // below.
        DeleteLosingBundle(*record, stored);
        return false;
    }
    return SettleLoadedRecord<ContentBase>(*this, id, std::move(record),
                                           [](const ContentBase& stored) { return IsSampleVoice(stored); });
}

void ContentManager::DeleteExternalResources() {
    for (auto& [key, record] : AvailableContent) {
        if (!record) continue;
        // Each record is destroyed first and then releases its external resources. The entries
        // themselves stay in the map.
        record->Destroy();
        record->ReleaseExternalResources();
    }
}

// Any device or cloud service voice settles the question at once, leaving missing untouched.
// Otherwise both default ids must belong to full voices.
bool ContentManager::IsDefaultVoicesInstalled(engine::Json& missing) const {
    for (VoiceContent* voice : GetContentOfType<VoiceContent>()) {
        if (!voice->Voice()) continue;
        const VoiceLoadCommands::Engine engine = VoiceLoadCommands::EngineOf(*voice->Voice());
        if (engine == VoiceLoadCommands::Engine::DeviceService || engine == VoiceLoadCommands::Engine::CloudService) {
            return true;
        }
    }
    bool installed = true;
    for (const std::string& id : {defaultFemaleVoice, defaultMaleVoice}) {
        ContentBase* record = GetContentData(id);
        if (!record || !dynamic_cast<VoiceContent*>(record) || IsSampleVoice(*record)) {
            // Ids are appended only to an array or a null value; with any other JSON kind the list
            // is left alone and the result is still false. If both defaults name the same missing
            // id, it is appended twice.
            if (missing.is_array() || missing.is_null()) missing.push_back(id);
            installed = false;
        }
    }
    return installed;
}

VoiceContent* ContentManager::GetDefaultVoice(const std::string& gender, const std::string& userLanguage) const {
    return DefaultVoiceFor(gender, userLanguage, 0);
}

// Tries the configured default first, then the user's language, then English. Null means that no
// voices are stored or that nothing was found.
VoiceContent* ContentManager::DefaultVoiceFor(const std::string& gender, const std::string& userLanguage,
                                              int depth) const {
    const std::vector<VoiceContent*> voices = GetContentOfType<VoiceContent>();
    if (voices.empty()) return nullptr;
    const std::string wantedGender = Lower(gender);
    // Every gender other than "male", including an unknown one, uses the female default.
    const std::string defaultId = wantedGender == "male" ? defaultMaleVoice : defaultFemaleVoice;
    for (VoiceContent* voice : voices) {
        // The configured default wins whatever its language is.
        if (voice->ID == defaultId) return voice;
    }
    std::string language = userLanguage;
    // Reduces the language to its first part: "pt_BR" becomes "pt-BR", then "pt". Without a
    // separator, find returns npos and the whole text is kept.
    std::replace(language.begin(), language.end(), '_', '-');
    language = Lower(language.substr(0, language.find('-')));

    std::vector<VoiceContent*> sameGender, sameGenderLanguage, neutralLanguage, sameLanguage;
    for (VoiceContent* voice : voices) {
        if (!voice->Voice()) continue;
        const std::string voiceGender = Lower(voice->Voice()->Gender());
        const bool languageMatches = StartsWith(Lower(voice->Voice()->Language()), language);
        // Collected before the language check, because the English fallback below may take a voice
        // of the right gender in any language.
        if (voiceGender == wantedGender) sameGender.push_back(voice);
        if (!languageMatches) continue;
        sameLanguage.push_back(voice);
        if (voiceGender == wantedGender) sameGenderLanguage.push_back(voice);
        if (voiceGender == "neutral") neutralLanguage.push_back(voice);
    }
    // Order of preference: right gender and language, then a neutral voice in the language, then
    // any voice in it. Within a set, the first in catalogue order wins.
    for (const auto* set : {&sameGenderLanguage, &neutralLanguage, &sameLanguage}) {
        if (!set->empty()) return set->front();
    }
    // For English the search ends here. For "fr_CA" with only English voices, no set matches "fr",
    // and the call below repeats the search with "en-US", which finds them.
    if (StartsWith(userLanguage, "en")) return sameGender.empty() ? voices.front() : sameGender.front();
    // Once more in English; a second miss cannot recurse further since "en-US" starts with "en".
    return depth == 0 ? DefaultVoiceFor(gender, "en-US", depth + 1) : nullptr;
}

void ContentManager::GetContentAsJSON(const std::string&, std::function<void(const engine::Json&)> callback) {
    engine::Json result = engine::Json::object();
    // The first argument is a null pointer used only for its type, which selects the records. An
    // empty keep function lets every record through, and records whose JSON is null are left out.
    auto list = [this](auto* typeTag, engine::Json& out, const std::function<bool(const ContentBase&)>& keep) {
        using U = std::remove_pointer_t<decltype(typeTag)>;
        for (U* record : GetContentOfType<U>()) {
            if (keep && !keep(*record)) continue;
            engine::Json entry = record->GetJsonRepresentation();
            if (!entry.is_null()) out.push_back(std::move(entry));
        }
    };
    engine::Json scenes = engine::Json::array(), characters = engine::Json::array(), extras = engine::Json::array(),
                 music = engine::Json::array(), sounds = engine::Json::array(), voices = engine::Json::array();
    list(static_cast<SceneContent*>(nullptr), scenes, {});
    // The casts in the two filters are valid because list passes them only ActorContent records.
    // Each actor lands in exactly one of the two arrays.
    list(static_cast<ActorContent*>(nullptr), characters,
         [](const ContentBase& r) { return !static_cast<const ActorContent&>(r).IsExtraCharacter; });
    list(static_cast<ActorContent*>(nullptr), extras,
         [](const ContentBase& r) { return static_cast<const ActorContent&>(r).IsExtraCharacter; });
    list(static_cast<MusicContent*>(nullptr), music, {});
    // Appended to the same array, so custom pieces follow the other music.
    list(static_cast<CustomMusicContent*>(nullptr), music, {});
    list(static_cast<SoundContent*>(nullptr), sounds, {});
    list(static_cast<VoiceContent*>(nullptr), voices, [](const ContentBase& r) { return !IsSampleVoice(r); });
    result["scenes"] = std::move(scenes);
    result["characters"] = std::move(characters);
    result["extras"] = std::move(extras);
    result["music"] = std::move(music);
    result["sounds"] = std::move(sounds);
    result["voices"] = std::move(voices);
    // The "actions" and "expressions" keys exist in the result only when this record is loaded and
    // supplies them; readers must allow for their absence.
    if (ContentBase* database = GetContentData("AnimationDatabase")) {
        const engine::Json entry = database->GetJsonRepresentation();
        if (entry.is_object()) {
            if (entry.contains("actions")) result["actions"] = entry["actions"];
            if (entry.contains("expressions")) result["expressions"] = entry["expressions"];
        }
    }
    // Called before this method returns, with a reference to a local value: a callback that needs
    // the data later must copy it.
    if (callback) callback(result);
}

} // namespace qv
