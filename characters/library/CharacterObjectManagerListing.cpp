// Listing the library: the store's files fetched and listed on a worker, then each character file
// read, checked, migrated and registered on the main thread, one per frame.
#include "characters/library/CharacterObjectManager.h"

#include "characters/data/CharacterSaveLoadHelp.h"
#include "characters/data/QCDFileFormat.h"
#include "characters/data/QCDdataParts.h"
#include "characters/data/QCDdataType.h"
#include "characters/graphics/GraphicsMemoryPool.h"
#include "characters/library/LibraryFiles.h"
#include "characters/object/CharacterObject.h"
#include "content/ActorContent.h"
#include "content/ContentLoaderBase.h"
#include "content/VoiceContent.h"
#include "engine/JsonParse.h"
#include "engine/Log.h"
#include "engine/Regex.h"
#include "engine/Time.h"
#include "host/files/IFileWrapper.h"
#include "host/helpers/MemHelp.h"
#include "host/platform/CrashHelp.h"
#include "host/startup/ICreatorStage.h"
#include "content/VoiceEffect.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <regex>
#include <thread>

namespace qv {

namespace {

using ContentCatalogue = ContentLoaderBase<ContentBase>;

// Passed to the store with each file request and with the download.
constexpr float kRequestTimeout = 5.0f;
// The store answers every request by its own time-out; this only keeps a store that never does
// from holding the listing.
constexpr auto kWorkerWaitBound = std::chrono::seconds(30);

// Shared by the routine, the worker and the store's callbacks, each through its own shared_ptr, so
// whichever finishes last frees it. The lock guards the path and file lists; the predefined list
// needs none, as it is filled before the worker starts and only read after that.
struct ListingState {
    // Must equal the number of filters RunWorker requests. With a third filter and a count still
    // at 2, the wait would end after two answers.
    std::atomic<int> openRequests{2};
    std::atomic<bool> downloading{false};
    // Set as the worker's last step; the routine reads the file lists only after seeing it.
    std::atomic<bool> done{false};
    std::mutex lock;
    std::vector<std::string> remotePaths;
    std::vector<FileHandlePtr> characterFiles;
    std::vector<FileHandlePtr> thumbnailFiles;
    // The files of the predefined actors, copied into the store when it lacks them.
    std::vector<std::pair<std::string, CharacterReferencePtr>> predefined;
};

// The worker shares only what it owns with the routine; a routine ended early lets it finish alone.
struct WorkerThread {
    std::thread thread;
    // Destroying a joinable std::thread ends the program, and joining here would block the main
    // thread until the store has answered, so the thread is let go.
    ~WorkerThread() {
        if (thread.joinable()) thread.detach();
    }
};

// Checks every 100 milliseconds until the work is done or the bound has passed. It does not say
// which of the two happened, so callers go on with whatever has arrived by then.
void WaitWhile(const std::function<bool()>& busy) {
    const auto until = std::chrono::steady_clock::now() + kWorkerWaitBound;
    while (busy() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// The order matters: the remote names decide which predefined actors are copied in, and the local
// files are listed last so that both copied and downloaded ones are included. An exception must
// not leave a thread function, so it is logged here, and the listing then goes on with no files.
void RunWorker(std::shared_ptr<IFileWrapper> store, std::shared_ptr<ListingState> state) {
    try {
        store->AttachState();
        for (const char* filter : {"*.png", "*.qcd"}) {
            // The callback owns a share of the state, so an answer arriving after the wait has run
            // out still writes to a live object.
            store->RequestFiles("", filter, kRequestTimeout, [state](std::vector<std::string> paths) {
                {
                    std::lock_guard<std::mutex> guard(state->lock);
                    state->remotePaths.insert(state->remotePaths.end(), paths.begin(), paths.end());
                }
                // Counted down only after the paths are stored, so a count of zero means that both
                // answers are in the list.
                --state->openRequests;
            });
        }
        WaitWhile([&state] { return state->openRequests.load() > 0; });
        std::vector<std::string> remote;
        {
            // Copied under the lock, because a late answer may still be adding paths.
            std::lock_guard<std::mutex> guard(state->lock);
            remote = state->remotePaths;
        }
        // A predefined actor the user renamed is held under another name: it is not copied again.
        std::vector<std::string> held = remote;
        for (const FileHandlePtr& file : store->ListFiles("", "*.qcd")) held.push_back(file->Name());
        for (const auto& [id, reference] : state->predefined) {
            // An actor counts as present when its id occurs anywhere in a path: the id "a1" is
            // found in "chars/Mira-a1.qcd" whatever name stands before it.
            const auto found = std::find_if(held.begin(), held.end(), [&id](const std::string& p) { return p.find(id) != std::string::npos; });
            if (found != held.end()) {
                engine::Log::Info("Predefined actor with remote path: " + *found + " already exists");
                continue;
            }
            for (const FileHandlePtr& file : {reference->CharacterFile, reference->ThumbnailFile}) {
                if (!file || !file->Exists()) continue;
                FileHandlePtr copy = store->CreateFile(file->Name());
                // A file already in the store is not overwritten.
                if (copy && !copy->Exists()) LibraryFiles::Copy(*file, *copy);
                // The character file comes first in the pair. If its copy did not come into being,
                // the loop stops, so that no thumbnail is stored without its character.
                if (file == reference->ThumbnailFile) continue;
                if (copy && copy->Exists()) continue;
                break;
            }
        }
        // Raised before the request, because the store may answer from within the call. Raised
        // afterwards, it would overwrite that answer and the wait would run to its full bound.
        state->downloading = true;
        store->DownloadFiles(remote, kRequestTimeout, [state](std::vector<std::string>) { state->downloading = false; });
        WaitWhile([&state] { return state->downloading.load(); });
        std::vector<FileHandlePtr> thumbnails = store->ListFiles("", "*.png");
        std::vector<FileHandlePtr> characters = store->ListFiles("", "*.qcd");
        {
            // The store is read into locals first, so the lock is held only for the two moves.
            std::lock_guard<std::mutex> guard(state->lock);
            state->thumbnailFiles = std::move(thumbnails);
            state->characterFiles = std::move(characters);
        }
        store->DetachState();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Character library: listing the store failed: ") + e.what());
    }
    // Set after a failure as well, or the routine would wait for ever.
    state->done = true;
}

} // namespace

// Takes over the store and starts with an empty registry at once; the templates come later through
// the callback. Until a character has been read again, looking up its id finds nothing.
void CharacterObjectManager::ListCharacters(std::shared_ptr<IFileWrapper> fileWrapper, IContentManager<ContentBase>* contentManager,
                                            ICreatorStage* stage, JsonCallback callback) {
    fileWrapper_ = fileWrapper;
    activePlayingAnimation_.clear();
    registry_ = std::make_unique<Registry>();
    StartRoutine(LoadCharacterTemplates(Self(this), std::move(fileWrapper), contentManager, engine::Ref<ICreatorStage>(stage),
                                        std::move(callback), ++listings_));
}

// Runs one listing at a time: a later one waits here until the earlier has cleared the flag. Since
// the manager can be destroyed during a wait, it is fetched again after the waits and never
// carried across them.
engine::Routine CharacterObjectManager::LoadCharacterTemplates(Self self, std::shared_ptr<IFileWrapper> store,
                                                              IContentManager<ContentBase>* contentManager,
                                                              engine::Ref<ICreatorStage> stage, JsonCallback callback,
                                                              std::uint64_t listing) {
    (void)listing;
    while (self.Get() && self.Get()->isListingCharacters_) co_await engine::NextFrame{};
    CharacterObjectManager* m = self.Get();
    if (!m || !store) {
        if (callback) callback(engine::Json::array());
        co_return;
    }
    m->isListingCharacters_ = true;
    // Cleared again although ListCharacters made a new registry, because the listing this one
    // waited for may have filled it in the meantime.
    if (m->registry_) m->registry_->clear();
    m->templateToBake_.reset();

    auto state = std::make_shared<ListingState>();
    auto* catalogue = dynamic_cast<ContentCatalogue*>(contentManager);
    std::vector<std::string> customActors;
    // The catalogue is read here on the main thread, before the worker starts, so the worker has
    // no need to touch it.
    if (catalogue) {
        for (ActorContent* actor : catalogue->GetContentOfType<ActorContent>()) {
            if (actor->IsPredefinedCharacter && actor->CustomCharacterTemplate && actor->CustomCharacterTemplate->JSONTemplate) {
                state->predefined.emplace_back(actor->CustomCharacterTemplate->JSONTemplate->Text("id"), actor->CustomCharacterTemplate);
            } else if (actor->IsCustomCharacter) {
                customActors.push_back(actor->ID);
            }
        }
    }
    // The thread lives in the routine's frame; if the routine is dropped while waiting, the
    // holder's destructor detaches it.
    WorkerThread worker{std::thread(RunWorker, store, state)};
    while (!state->done.load()) co_await engine::NextFrame{};
    // The worker has set its flag as its last step, so this join hardly waits.
    worker.thread.join();
    m = self.Get();
    if (!m) co_return;
    // The user's characters are registered again as they are listed.
    if (catalogue) {
        // RegisterActor skips an id the catalogue already holds, so an old entry left in place
        // would keep pointing at the record from before this listing.
        for (const std::string& id : customActors) catalogue->RemoveContentData(id);
    }
    // A stage the creator has shown stays as it is: hiding it would take its backdrop and light.
    bool showedStage = false;
    if (ICreatorStage* s = stage.Get(); s && !s->IsShown()) {
        s->Show();
        showedStage = true;
    }

    std::vector<FileHandlePtr> characters, thumbnails;
    {
        std::lock_guard<std::mutex> guard(state->lock);
        characters = state->characterFiles;
        thumbnails = state->thumbnailFiles;
    }
    // Newest first, with equal times left in the store's order. When two files carry the same id,
    // the newer one is registered and the older finds the id taken.
    std::stable_sort(characters.begin(), characters.end(),
                     [](const FileHandlePtr& a, const FileHandlePtr& b) { return a->CreationTime() > b->CreationTime(); });
    for (const FileHandlePtr& file : characters) {
        FileHandlePtr thumbnail;
        // The first picture whose name without extension equals the character file's is taken:
        // "mira.png" goes with "mira.qcd".
        for (const FileHandlePtr& t : thumbnails) {
            if (t->NameWithoutExtension() == file->NameWithoutExtension()) {
                thumbnail = t;
                break;
            }
        }
        // One file's failure skips that file, never the listing.
        engine::Routine add = AddCharacterFile(self, contentManager, stage, file, thumbnail);
        // The inner routine is stepped by hand so that what it throws is caught here, for this
        // file alone. It gives up a frame between steps, which keeps the program responsive.
        for (;;) {
            bool running = false;
            try {
                running = add.Advance();
            } catch (const std::exception& e) {
                engine::Log::Error("Character library: " + file->Name() + " was skipped: " + e.what());
                running = false;
            }
            if (!running) break;
            co_await engine::NextFrame{};
        }
        // The manager may have gone while this file was being read; the listing then ends without
        // calling the callback.
        if (!self.Get()) co_return;
    }
    m = self.Get();
    if (!m) co_return;
    if (ICreatorStage* s = stage.Get(); s && showedStage) s->Hide();
    const engine::Json templates = m->GetAllCharacterTemplates();
    // Cleared before the callback runs, so a listing started from the callback does not find this
    // one still marked as running.
    m->isListingCharacters_ = false;
    if (callback) callback(templates);
}

// Reads one file, gives it a picture if it has none, applies the patches, brings its name up to
// the convention and registers it with the registry and the catalogue. Used by the listing and by
// imports of outside files. An unreadable file is logged and left in place.
engine::Routine CharacterObjectManager::AddCharacterFile(Self self, IContentManager<ContentBase>* contentManager,
                                                        engine::Ref<ICreatorStage> stage, FileHandlePtr file, FileHandlePtr thumbnailFile) {
    CharacterObjectManager* m = self.Get();
    if (!m || !file) co_return;
    auto qcd = std::make_shared<QCDFileFormat>(file);
    if (!qcd->IsValid()) {
        // Kept: a read that failed now, or a name in another letter case, is no reason to lose it.
        engine::Log::Error("Character library: " + file->FullName() + " is not a character data file that can be read; it is skipped");
        co_return;
    }
    // Only the template is loaded at first; the baked part is read further down, when a picture
    // has to be taken.
    qcd->LoadTemplate();
    QCDFileFormat::ElementPtr element = qcd->GetItem(QCDdataParts::Template).GetElement(QCDdataType::TmpL, 0);
    // A missing element becomes a null value, which the object test below rejects along with text
    // that is not a template.
    const engine::Json json = element ? engine::ParseJson(qcd->TextOf(element->Data), false) : engine::Json();
    if (!json.is_object()) {
        engine::Log::Error("Character library: the template of " + file->FullName() + " cannot be read; it is skipped");
        co_return;
    }
    auto characterTemplate = std::make_shared<ExtendedJObject>(json);
    auto reference = std::make_shared<CharacterReference>();
    reference->JSONTemplate = characterTemplate;
    reference->CharacterFile = file;
    reference->ThumbnailFile = thumbnailFile;

    // A missing thumbnail is taken on the stage by the thumbnail way of leaving the creator, which
    // builds a character of its own: never while one is open or being closed. A later listing
    // takes it.
    if (!thumbnailFile && stage.Get() && characterTemplate->IsQuorvaneCharacter() && !m->activeCharacter_ &&
        !m->isBakingCharacter_) {
        // Remembered so that it can be put back: baking is switched off below for this one close.
        const bool bakingDisabled = m->isCharacterBakingDisabled_;
        m->suppressEditSaves_ = true;
        if (!m->animatorLoaded_) m->LoadAnimator();
        qcd->LoadBakedCharacter();
        // The results live in shared objects, not in locals captured by reference, because a
        // callback may come after this routine has stopped waiting and its frame is gone.
        auto finished = std::make_shared<bool>(false);
        auto saved = std::make_shared<CharacterReferencePtr>();
        auto created = std::make_shared<bool>(false);
        auto createdReference = std::make_shared<CharacterReferencePtr>();
        m->CreateNewCharacter(characterTemplate, [created, createdReference](CharacterReferencePtr r) {
            *createdReference = std::move(r);
            *created = true;
        });
        // The second wait counts from this same mark. If BakeWaitSeconds were 10 and the clock
        // stood at 100, creation would have until 110 and the close until 120, so time saved on
        // creation goes to the close.
        const double until = engine::Time::RealtimeSinceStartup() + BakeWaitSeconds;
        while (!*created && engine::Time::RealtimeSinceStartup() < until) co_await engine::NextFrame{};
        m = self.Get();
        if (!m) co_return;
        // No answer in time, or a null one, skips the close, and the character is listed without a
        // picture.
        if (*createdReference) {
            m->isCharacterBakingDisabled_ = true;
            m->CloseActiveCharacter(stage.Get(), [finished, saved](bool, CharacterReferencePtr r) {
                *saved = std::move(r);
                *finished = true;
            }, qcd);
            while (!*finished && engine::Time::RealtimeSinceStartup() < until + BakeWaitSeconds) co_await engine::NextFrame{};
            m = self.Get();
            if (!m) co_return;
        }
        // The close hands back a record of its own, so the steps below must use it and its
        // template in place of the ones built from the file.
        if (*saved) {
            reference = *saved;
            characterTemplate = reference->JSONTemplate;
        }
        // Done after each character opened here, so that graphics memory does not pile up over a
        // long listing.
        m->UnloadAnimator();
        GraphicsMemoryPool::DrainGraphicsPool(false);
        MemHelp::CollectAndUnloadResources();
        m->isCharacterBakingDisabled_ = bakingDisabled;
        m->suppressEditSaves_ = false;
        m->DestroyActiveCharacter();
    }

    const std::string id = characterTemplate->Text("id");
    const std::optional<QCDFileFormat::FileHeader> header = qcd->GetFileHeader();
    // An intermediate save is a template still waiting for its bake. Only one is held, so a later
    // file marked the same way replaces it.
    if (header && header->GetSaveSetting() == QCDSaveSettings::IntermediateSave && characterTemplate->IsQuorvaneCharacter()) {
        m->templateToBake_ = characterTemplate;
    }
    // The id may already be taken, by a newer file with the same id or by the close above; that
    // record is then left alone.
    if (!m->GetCharacterReference(id)) {
        bool changed = false;
        IFileWrapper& store = m->Store();
        // Execute stands before the "or" so that each patch runs. The other way round, the first
        // patch to report a change would keep the rest from running.
        for (const auto& patch : m->patchHandlers_) changed = patch->Execute(*reference, *qcd, store) || changed;
        // Static, so the pattern is compiled once and not for each file.
        static const std::regex convention(CharacterSaveLoadHelp::NewQCDFileNamingConvention);
        const std::string expected = CharacterSaveLoadHelp::BuildCharacterFilePath(*characterTemplate);
        if (std::regex_search(file->Name(), convention)) {
            if (changed) {
                // Written under the name the template gives, from the listed file, which is
                // replaced only once the new one is complete.
                m->Register(id, reference);
                // The record had to be registered first: SaveCharacterToDisk finds the listed file
                // through the id, uses it as the source and removes it if the name changes.
                try {
                    m->SaveCharacterToDisk(characterTemplate, QCDFileOptions::SaveExisting, reference->ThumbnailFile);
                    // The save registers a new record object, so the one held here is out of date
                    // and is looked up again.
                    reference = m->GetCharacterReference(id);
                } catch (const std::exception& e) {
                    // The character stays registered with its listed file, so a failed save does
                    // not drop it from the library.
                    m->ReportFileError(id, std::string("migrating the template: ") + e.what());
                }
            } else {
                m->Register(id, reference);
            }
        } else {
            // A valid character under an old-style name is moved to the name the convention gives.
            try {
                FileHandlePtr target = store.CreateFile(expected);
                if (!target) throw IOException("the store gave no file for " + expected);
                LibraryFiles::WriteAll(*target, LibraryFiles::WithTemplate(file, *characterTemplate));
                FileHandlePtr thumbnail = reference->ThumbnailFile;
                if (thumbnail && thumbnail->Exists()) {
                    FileHandlePtr newThumbnail = store.CreateFile(CharacterSaveLoadHelp::BuildCharacterThumbnailPath(*characterTemplate));
                    // If the store gives no handle or the path is the same, the old picture stays
                    // in use; deleting it in the second case would remove the only one.
                    if (newThumbnail && !LibraryFiles::SamePath(newThumbnail, thumbnail)) {
                        LibraryFiles::Copy(*thumbnail, *newThumbnail);
                        LibraryFiles::DeleteIfPresent(thumbnail);
                        thumbnail = newThumbnail;
                    }
                }
                // Removed only once the target is complete, and not when both are the same file.
                if (!LibraryFiles::SamePath(target, file)) LibraryFiles::DeleteIfPresent(file);
                reference->CharacterFile = target;
                reference->ThumbnailFile = thumbnail;
                m->Register(id, reference);
            } catch (const std::exception& e) {
                m->ReportFileError(id, std::string("renaming to the file-name convention: ") + e.what());
                // Still registered after a failure, so the character stays usable and a later
                // listing can try the renaming again.
                m->Register(id, reference);
            }
        }
    }
    // Looked up by id, because the registered record may not be the one this routine built.
    if (CharacterReferencePtr registered = m->GetCharacterReference(id)) m->RegisterActor(contentManager, id, registered);
}

// Makes a character selectable as an actor in the catalogue. It does nothing without a catalogue,
// a template or a voice, and leaves an id the catalogue already holds unchanged.
void CharacterObjectManager::RegisterActor(IContentManager<ContentBase>* contentManager, const std::string& id,
                                           const CharacterReferencePtr& reference) {
    auto* catalogue = dynamic_cast<ContentCatalogue*>(contentManager);
    if (!catalogue || !reference->JSONTemplate) return;
    const std::optional<engine::Json> voice = reference->JSONTemplate->GetVoiceToken();
    if (!voice || catalogue->ContainsContent(id)) return;
    std::optional<VoiceEffect> effect;
    // Gives no value when the voice is not an object, the key is missing or its value is not a
    // string, so a malformed voice does not throw.
    auto text = [&voice](const char* key) -> std::optional<std::string> {
        if (!voice->is_object()) return std::nullopt;
        const auto it = voice->find(key);
        return it != voice->end() && it->is_string() ? std::optional<std::string>(it->get<std::string>()) : std::nullopt;
    };
    // A lookup that yields nothing, or content that is not a voice, fails the cast and leaves the
    // effect unset.
    if (auto* record = dynamic_cast<VoiceContent*>(catalogue->GetContentData(text("id").value_or("")))) {
        if (std::shared_ptr<const VoiceEffect> e = record->GetVoiceEffects(text("variation"))) effect = *e;
    }
    // An unknown voice or variation still gives an actor, with an effect built from zeros.
    if (!effect) effect = VoiceEffect(0, 0, 0, 0, std::nullopt, 0);
    // The actor gets a plain pointer to the store, which does not keep it alive; the manager's
    // fileWrapper_ does that.
    catalogue->AddContentToDatabase(id, std::make_shared<ActorContent>(id, reference, effect, fileWrapper_.get(), false));
}

} // namespace qv
