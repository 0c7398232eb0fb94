/*
 * Holds the creator's item records by id and serves them to the creator page, to the character
 * templates and to icon requests. Setup reads the names, base templates and preset animations from
 * packed files, and Initialize queues the load of the item files. OrganizeItemsByCategory then
 * turns the stored records into the category lists that the queries read. An item's content takes
 * its own path: LoadItem reads the tree, UnloadItem counts down, and records at zero wait in
 * unloadQueue for UnloadRoutine. Setup has to run before Initialize, because it clears the stored
 * order and the icon index and registers the event that refills them.
 */
#include "characters/items/CharacterItemManager.h"

#include "characters/items/AnimationItem.h"
#include "characters/items/CCLoaderFactory.h"
#include "characters/items/VoiceItem.h"
#include "characters/items/VoiceTTSSampling.h"
#include "content/VoiceContent.h"
#include "engine/Guid.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "host/files/CachedAssetsPath.h"
#include "host/files/InternalFileHandle.h"
#include "speech/TTSVoiceBase.h"
#include "characters/items/CreatorItemTypes.h"
#include "characters/quicklz/QuickLZ.h"
#include "content/PackedFileBytes.h"
#include "contentfile/QCFFileLoader.h"
#include "host/files/FilePaths.h"
#include "host/platform/CrashHelp.h"
#include "host/startup/CharacterCreatorService.h"
#include "host/startup/UserInterface.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <typeinfo>

namespace qv {
namespace {

int ProcessorCount() {
    // hardware_concurrency may return 0 when the count is unknown; taking that as one core keeps
    // the job limit set in Setup above zero.
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

// A record without a file gives an empty string, so log lines can be built from it without a
// check.
std::string FullPathOf(const CCItem& item) { return item.FilePath ? item.FilePath->FullName() : std::string(); }

// The references a record holds of its own: a skeleton is loaded when it is read and keeps one.
std::int32_t OwnReferences(const CCItem& item) { return item.BundleType == BundleType::SkeletonType ? 1 : 0; }

// A stored record that replaces one of the same id keeps that one's place.
void NoteStored(std::vector<std::string>& order, const std::string& id) {
    // With the order [a, b], storing a again leaves [a, b], while storing c gives [a, b, c].
    if (std::find(order.begin(), order.end(), id) == order.end()) order.push_back(id);
}

} // namespace

// Built on the first call and shared by reference afterwards. The order of the rows becomes the
// order of "views" in CreatorDataRoutine.
const std::vector<CategoryOrderItem>& CharacterItemManager::CategoryOrder() {
    using D = CategoryDisplayType;
    // The category strings must equal the records' TypeCategory letter for letter. Items of a
    // category named in no row can still be queried, but no view leads to them.
    static const std::vector<CategoryOrderItem> order = {
        {"Head", D::Normal, {"head"}},
        {"Hair", D::Normal, {"hair"}},
        {"Facial Hair", D::Normal, {"facialhair"}},
        {"Face", D::Stacked, {"eyes", "makeup", "eyebrows", "lips"}},
        {"Gums", D::Hidden, {"gums"}},
        {"Accessories", D::Normal, {"accessories"}},
        {"Top", D::Normal, {"top"}},
        {"Bottom", D::Normal, {"bottom"}},
        {"Shoes", D::Normal, {"shoes"}},
        {"Voice", D::Normal, {"voice"}},
        {"Animation", D::Hidden, {"animation"}},
    };
    return order;
}

void CharacterItemManager::InstallStartupHook() {
    RegisterCreatorItemTypes();
    // The host receives the plain interface, so the two hooks below cast it back to this class and
    // do nothing when it is some other implementation.
    UserInterface::CreateCreatorDatabase.create = [](engine::Object& object,
                                                     std::shared_ptr<const CachedAssetsPath> cachedPaths) {
        auto* catalogue = object.AddComponent<CharacterItemManager>();
        catalogue->Setup(std::move(cachedPaths), false);
        return static_cast<IContentManager<CCItem>*>(catalogue);
    };
    UserInterface::CreateCreatorDatabase.listen = [](IContentManager<CCItem>& creator, IContentManager<ContentBase>& content) {
        auto* catalogue = dynamic_cast<CharacterItemManager*>(&creator);
        if (!catalogue) return;
        // The lambdas live on in the content catalogue's events, so they hold a Ref and ask it
        // again at every call; once it yields null the event is ignored.
        engine::Ref<CharacterItemManager> weak(catalogue);
        content.RegisterContentAddedEvent([weak](ContentBase* record) {
            if (CharacterItemManager* c = weak.Get()) c->ListenForContentAdded(record);
        });
        content.RegisterContentRemovedEvent([weak](const std::string& id) {
            if (CharacterItemManager* c = weak.Get()) c->ListenForContentRemoved(id);
        });
    };
    UserInterface::CreateCreatorDatabase.initialize = [](IContentManager<CCItem>& creator, std::function<void(float)> progress) {
        if (auto* catalogue = dynamic_cast<CharacterItemManager*>(&creator)) {
            catalogue->Initialize(std::move(progress), nullptr, false);
        }
    };
}

void CharacterItemManager::UninstallStartupHook() {
    UserInterface::CreateCreatorDatabase = {};
}

// The paths go in first because the template and animation readers below find their folders
// through CachedPaths(). The stored order is cleared before InitializePredefinedAnimations, which
// already adds ids to it.
void CharacterItemManager::Setup(std::shared_ptr<const CachedAssetsPath> cachedPaths, bool externalUpdate) {
    SetCachedPaths(std::move(cachedPaths));
    Init(externalUpdate);
    {
        // LoadSVG may be reading this map on another thread, so even clearing it needs the lock.
        std::lock_guard lock(iconsLock_);
        icons_.clear();
    }
    storedOrder_.clear();
    // The event hands over a raw pointer, but the icon index shares ownership; the record is
    // therefore fetched again by its id.
    RegisterContentAddedEvent([this](CCItem* record) {
        if (!record) return;
        NoteStored(storedOrder_, record->ID);
        IndexIcons(record->ID, GetContentRecord(record->ID));
    });
    // On a machine with 8 cores this allows 8 * 24 = 192 jobs.
    SetMaxJobs(ProcessorCount() * kJobsPerCore);
    baseTemplates.clear();
    randomNames.clear();
    sets.clear();
    unloadQueue.clear();
    // Must be true before Initialize starts UnloadRoutine, whose loop would otherwise end at its
    // first test and leave the queue undrained.
    uncacheItems = true;
    BuildRandomNames(FilePaths::RandomNamesPath);
    BuildBaseTemplates(FilePaths::CharacterCreatorTemplatePath);
    InitializePredefinedAnimations(FilePaths::AnimationPresetsPath);
}

void CharacterItemManager::Initialize(std::function<void(float)> progress, std::function<void(bool)> contentReady,
                                      bool editorMode) {
    auto request = std::make_shared<Request>(CachedPaths(), editorMode);
    request->SetHandlerFactory(std::make_shared<CCLoaderFactory>());
    const std::vector<std::string> extensions = {".qcf", ".content"};
    // Without cached paths, or without the built-in folder among them, the update lists the stored
    // files alone.
    if (const CachedAssetsPath* packed = CachedPaths() ? CachedPaths()->FindAssetPath(FilePaths::BuiltInCCItemsPath) : nullptr) {
        std::vector<FileHandlePtr> files;
        packed->FindContentInternal(files, extensions);
        PushInternalPaths(*request, &files, ContentLocation::BuiltinPath, kPackedListing);
    }
    const std::string stored = FilePaths::LocalCCItemsPath();
    std::error_code ec;
    // The error code overload keeps a failure from throwing out of start-up; a folder that already
    // exists is no error.
    std::filesystem::create_directories(stored, ec);
    FindContent(*request, stored, extensions, ContentLocation::DocumentsPath, kStorageListing);
    UpdateDatabase(std::make_shared<DatabaseUpdateObject<CCItem>>(request, std::move(progress), std::move(contentReady),
                                                                   MaxJobs(), true));
    // A repeated Initialize queues another update but must not start a second coroutine on the
    // same unload queue.
    if (!unloadRoutineStarted_) {
        unloadRoutineStarted_ = true;
        StartRoutine(UnloadRoutine(this));
    }
}

void CharacterItemManager::UpdateDatabase(UpdatePtr update) {
    if (!update) return;
    // The update gets its target before it is queued, since the move on the next line leaves this
    // pointer empty.
    update->SetContentDatabase(this);
    AddDatabaseUpdate(std::move(update));
}

// A skeleton can have a tree without having been requested through LoadItem, hence the test for a
// root node beside IsCached. The reference count is not looked at; a caller that must spare a held
// item tests it first, as RemoveContentData does.
void CharacterItemManager::Release(CCItem& item) {
    if (item.IsCached || item.GetRootNode()) item.Unload(false);
}

// Decides between a newly read record and the stored one of the same id. True means the new record
// is now in the catalogue, false that it was turned away. The stored record is looked up by the
// new record's own ID; the id argument is merely checked for being empty.
bool CharacterItemManager::VersionControlBundle(const std::string& id, RecordPtr record, ContentLoadType) {
    if (!record || id.empty()) return false;
    record->DisableBackup();
    RecordPtr stored = GetContentRecord(record->ID);
    if (!stored) {
        AddContentToDatabase(record->ID, record);
        return true;
    }
    const std::string path = FullPathOf(*record);
    switch (stored->CompareVersions(*record)) {
    case VersionResult::KeepExistingContent:
        // The newcomer loses: its file is deleted and the stored record stays as it is.
        record->DeleteBundle();
        engine::Log::Info("Loaded asset is out of date: " + path);
        // A skeleton that loses holds its tree: nothing else will release it.
        Release(*record);
        return false;
    case VersionResult::ContentIsEqual: {
        const std::string storedName = stored->FilePath ? stored->FilePath->Name() : std::string();
        const std::string newName = record->FilePath ? record->FilePath->Name() : std::string();
        // Different names mean two files with the same content, so the older one is deleted. Equal
        // names may mean one and the same file, and deleting it would take the new record's file
        // too.
        if (storedName != newName) stored->DeleteBundle();
        AddContentToDatabase(record->ID, record);
        engine::Log::Info("Existing asset and loaded asset have matching dates, old one has been replaced: " + path);
        // The local pointer still owns the old record after it has been replaced in the catalogue,
        // which is what allows its content to be released here.
        Release(*stored);
        return true;
    }
    case VersionResult::DeleteExistingContent:
        stored->DeleteBundle();
        AddContentToDatabase(record->ID, record);
        engine::Log::Info("Existing Bundle out of date, using new one: " + path);
        Release(*stored);
        return true;
    }
    return false;
}

// The record has to be fetched before the base class drops it, because its content is either
// released or parked here.
void CharacterItemManager::RemoveContentData(const std::string& id) {
    if (RecordPtr record = GetContentRecord(id)) {
        // An ordinary item with a count of 1 has a holder (1 > 0) and is parked. A skeleton with a
        // count of 1 has just its own reference (1 > 1 fails) and is released.
        if (record->IsCached && record->ReferenceCount > OwnReferences(*record)) {
            // The map allows several records under one id, as an item can be removed, stored anew
            // and removed again while both are still held.
            removedInUse_.emplace(id, record);
        } else {
            Release(*record);
        }
    }
    ContentLoaderBase<CCItem>::RemoveContentData(id);
    IndexIcons(id, nullptr);
    // The id gives up its place in the order once the catalogue no longer contains it; if it is
    // stored later, it goes to the end.
    if (!ContainsContent(id)) std::erase(storedOrder_, id);
}

// A null record removes the entry. The map holds shared pointers, so an icon request that has
// already copied one keeps its record alive after the removal.
void CharacterItemManager::IndexIcons(const std::string& id, RecordPtr record) {
    std::lock_guard lock(iconsLock_);
    if (record) {
        icons_[id] = std::move(record);
    } else {
        icons_.erase(id);
    }
}

std::optional<std::string> CharacterItemManager::LoadSVG(const std::string& itemId, const std::string& layerId,
                                                         bool variationIcon) {
    // The lock covers the lookup and the copy of the pointer. Decompressing happens after it is
    // released, so a slow icon does not block the main thread in IndexIcons.
    std::shared_ptr<const CCItem> item;
    {
        std::lock_guard lock(iconsLock_);
        const auto it = icons_.find(itemId);
        if (it == icons_.end()) return std::nullopt;
        item = it->second;
    }
    // The record's icons never change once it is made: they are read without the lock.
    try {
        return variationIcon ? item->GetSVGVariationIcon(layerId) : item->GetSVGMainIcon(layerId);
    } catch (const QuickLZ::Error& e) {
        engine::Log::Error("The icon " + layerId + " of " + itemId + " does not decompress: " + e.what());
        return std::nullopt;
    }
}

void CharacterItemManager::GetContentAsJSON(const std::string&, std::function<void(const engine::Json&)> callback) {
    engine::Json items = engine::Json::array();
    for (const RecordPtr& record : RecordsInStoredOrder()) {
        // Voice and animation items are not sold on their own.
        if (!record) continue;
        const CCItem& item = *record;
        // typeid compares the exact dynamic type, which leaves out the subclasses; a dynamic_cast
        // to CCItem would let them through.
        if (typeid(item) == typeid(CCItem)) items.push_back(item.GetSimplifiedJsonRepresentation());
    }
    if (callback) callback(items);
}

// Releases content whatever the reference counts say, but leaves the records themselves in the
// catalogue.
void CharacterItemManager::DeleteExternalResources() {
    // Emptied first, so that UnloadRoutine does not come back to records that are released below.
    unloadQueue.clear();
    for (auto& [key, record] : removedInUse_) {
        if (record) Release(*record);
    }
    removedInUse_.clear();
    for (auto& [key, record] : AvailableContent) {
        if (record) Release(*record);
    }
}

// Nothing is deferred here: on every path the callback runs before LoadItem returns. A request for
// an item already loaded adds one reference, which a later UnloadItem has to give back.
void CharacterItemManager::LoadItem(const std::string& id, const std::function<void(CCItem*)>& callback) {
    RecordPtr item = id.empty() ? nullptr : GetContentRecord(id);
    if (!item) {
        if (callback) callback(nullptr);
        return;
    }
    if (item->IsCached) {
        item->IncrementReferenceCount();
        if (callback) callback(item.get());
        return;
    }
    // When the file is gone the record is still handed over, without newly loaded content; null is
    // kept for an unknown id.
    if (item->FilePath && item->FilePath->Exists()) {
        NodePtr root;
        try {
            // A packed file is read into memory first and its full name passed along with the
            // bytes, whereas a file on disk is opened by its path.
            if (item->FilePath->Internal()) {
                auto bytes = ReadPackedFileBytes(*item->FilePath);
                // Caught just below, so an unreadable packed file ends the same way as one that
                // does not parse.
                if (!bytes) throw std::runtime_error("cannot read " + item->FilePath->FullName());
                root = QCFFileLoader::LoadBytes(bytes, QCFResourceType::ALL, false, false, item->FilePath->FullName());
            } else {
                root = QCFFileLoader::LoadFile(item->FilePath->InternalPath(), QCFResourceType::ALL, false, false, false);
            }
        } catch (const std::exception& e) {
            // The item stays usable as one without content, as for a file without a tree.
            CrashHelp::Report(DatabaseName(), "Loading the item " + id + " failed: " + e.what(), &e);
            root.reset();
        }
        // Also reached with a null root after a failed read.
        item->Load(std::move(root));
    }
    if (callback) callback(item.get());
}

// Records removed while held are looked up first, since the holder letting go may have taken its
// reference before a new record was stored under the id. For an ordinary item held twice, the
// first call leaves 1 and keeps it loaded, and the second reaches 0 and queues it.
void CharacterItemManager::UnloadItem(const std::string& id) {
    if (id.empty()) return;
    if (const auto removed = removedInUse_.find(id); removed != removedInUse_.end()) {
        // This copy keeps the record alive when its map entry is erased below.
        RecordPtr held = removed->second;
        if (held) held->DecrementReferenceCount();
        if (!held || held->ReferenceCount <= OwnReferences(*held)) {
            // The last holder has let go: a removed record keeps no reference of its own.
            removedInUse_.erase(removed);
            if (held) {
                // DrainUnloadQueue skips records whose count is not 0. A removed skeleton arrives
                // here with its own reference still counted, at 1, and would stay loaded without
                // this.
                held->ReferenceCount = 0;
                IsUnloadingContent = true;
                unloadQueue.push_back(std::move(held));
            }
        }
        return;
    }
    RecordPtr item = GetContentRecord(id);
    if (!item) return;
    item->DecrementReferenceCount();
    // A skeleton in the catalogue stops at its own reference, 1, once its users are gone, and so
    // keeps its tree.
    if (item->ReferenceCount == 0) {
        IsUnloadingContent = true;
        unloadQueue.push_back(std::move(item));
    }
}

void CharacterItemManager::DrainUnloadQueue(bool editorMode) {
    while (!unloadQueue.empty()) {
        // The record is taken out of the queue before it is unloaded, and the loop tests the queue
        // afresh each time, so the queue may change during Unload.
        RecordPtr item = std::move(unloadQueue.front());
        unloadQueue.pop_front();
        // Requested again since it was released: it stays.
        if (item && item->ReferenceCount == 0) item->Unload(editorMode);
    }
    IsUnloadingContent = false;
}

void CharacterItemManager::UnloadCacheExternal(bool editorMode) {
    // Does at once what UnloadRoutine would do at the end of the frame, with the caller's
    // editorMode in place of false.
    if (uncacheItems && !unloadQueue.empty()) DrainUnloadQueue(editorMode);
}

// Runs until uncacheItems is cleared, looking at the queue once per frame while it is empty.
engine::Routine CharacterItemManager::UnloadRoutine(CharacterItemManager* self) {
    while (self->uncacheItems) {
        if (self->unloadQueue.empty()) {
            co_await engine::NextFrame{};
            continue;
        }
        // Waiting for the end of the frame lets an item released and requested again within the
        // frame raise its count, and the drain then passes over it. It also gathers the frame's
        // releases into one drain.
        co_await engine::EndOfFrame{};
        self->DrainUnloadQueue(false);
    }
}

// No value means the file is missing or cannot be read; an empty file on disk gives an empty
// vector instead.
std::optional<std::vector<std::uint8_t>> CharacterItemManager::ReadWhole(const std::string& path, bool packed) const {
    if (packed) {
        InternalFileHandle file(path);
        if (!file.Exists()) return std::nullopt;
        auto bytes = ReadPackedFileBytes(file);
        if (!bytes) return std::nullopt;
        return *bytes;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The stream buffer iterator copies raw bytes and skips no whitespace, and binary mode
    // prevents line end translation.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Turns an added voice into a VoiceItem and ignores other content. The item is stored after its
// effects and icons have been gathered, so an exception on the way leaves the catalogue as it was.
void CharacterItemManager::ListenForContentAdded(ContentBase* content) {
    auto* voice = dynamic_cast<VoiceContent*>(content);
    if (!voice || !voice->Voice()) return;
    auto speech = std::dynamic_pointer_cast<TTSVoiceBase>(voice->Voice());
    const engine::Json& meta = voice->GetVoiceMetaData();
    const std::string id = meta.value("id", std::string());
    if (id.empty() || !speech) return;
    const bool packed = voice->FilePath && voice->FilePath->Internal();
    // The kind of path must match the packed flag given to ReadWhole below: the full name for a
    // packed file, the disk path otherwise.
    const std::string path = voice->FilePath ? (packed ? voice->FilePath->FullName() : voice->FilePath->InternalPath()) : std::string();
    const std::string folder = std::filesystem::path(path).parent_path().generic_string();
    auto icon = [&](const std::string& layer, const engine::Json& file) {
        const std::string name = file.is_string() ? file.get<std::string>() : std::string();
        // The name comes from the voice's metadata and is joined to its folder, so an absent name
        // or one that is no plain relative path is refused.
        if (name.empty() || !IsSafeRelativePath(name, false)) throw std::runtime_error("the voice " + id + " names no icon file");
        // Beside the voice's file, or in the voice's own folder of that name.
        const std::string stem = std::filesystem::path(path).stem().string();
        // For a voice file "voices/v1.qcf" and the icon "a.svg", this tries "voices/a.svg" and
        // then "voices/v1/a.svg".
        auto bytes = ReadWhole(folder.empty() ? name : folder + "/" + name, packed);
        if (!bytes) bytes = ReadWhole((folder.empty() ? stem : folder + "/" + stem) + "/" + name, packed);
        if (!bytes) throw std::runtime_error("the icon " + name + " of the voice " + id + " is missing");
        auto svg = std::make_shared<SVGfile>();
        svg->Name = layer;
        svg->Layers.push_back({layer, std::move(*bytes)});
        return svg;
    };
    try {
        CCItem::Descriptors variations;
        if (const auto list = meta.find("variations"); list != meta.end() && list->is_array()) {
            for (const engine::Json& entry : *list) {
                if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string()) continue;
                const std::string variationId = entry["id"].get<std::string>();
                auto effect = voice->GetVoiceEffects(variationId);
                // A variation without an id or an effect is skipped, and the voice keeps the
                // others. One whose icon is missing throws, and then the whole voice gets no item.
                if (!effect) continue;
                auto descriptor = std::make_shared<VoiceDescriptor>();
                descriptor->ID = variationId;
                descriptor->Item = std::move(effect);
                descriptor->SVG = icon(variationId, entry.value("icon", engine::Json()));
                variations.push_back(std::move(descriptor));
            }
        }
        auto mainIcon = icon(id, meta.value("icon", engine::Json()));
        // A sample must not replace a full voice already stored under its id. In the other
        // direction there is no such test, so a full voice takes the place of a sample.
        if (speech->EngineType() == TTSEngineType::Sample && ContainsContent(id)) {
            engine::Log::Info("Actual tts voice already installed, skip installing sample");
            return;
        }
        // The sampler reaches the record only while it is in the content catalogue, which takes
        // the voice item away with it.
        std::shared_ptr<VoiceContent> record(std::shared_ptr<void>(), voice);
        auto item = std::make_shared<VoiceItem>(id, "voice", speech->Language(), speech->Gender(), speech->EngineType(),
                                                BundleType::VoiceType, std::move(mainIcon), std::move(variations),
                                                std::make_shared<VoiceTTSSampling>(record));
        AddContentToDatabase(id, item);
        // Voices can arrive after ContentLoadComplete has built the category lists, so the lists
        // are rebuilt for each one.
        OrganizeItemsByCategory();
    } catch (const std::exception& e) {
        CrashHelp::Report(DatabaseName(), "No voice item for " + id + ": " + e.what(), &e);
    }
}

void CharacterItemManager::LoadVoice(const std::string& id, const std::string&, const std::function<void(CCItem*)>& callback) {
    CCItem* record = id.empty() ? nullptr : GetContentData(id);
    // dynamic_cast turns both a missing record and an item of another type into null. No reference
    // is counted, so this call needs no matching UnloadItem.
    if (callback) callback(dynamic_cast<VoiceItem*>(record));
}

void CharacterItemManager::GetCharacterCreatorData(std::function<void(const engine::Json&)> callback) {
    StartRoutine(CreatorDataRoutine(this, std::move(callback)));
}

// Waits frame by frame until loading ends. The callback is taken by value so that it lives in the
// coroutine's frame after GetCharacterCreatorData has returned.
engine::Routine CharacterItemManager::CreatorDataRoutine(CharacterItemManager* self,
                                                         std::function<void(const engine::Json&)> callback) {
    while (self->IsLoadingContent()) co_await engine::NextFrame{};
    std::set<std::string> categories;
    for (const auto& [key, record] : self->AvailableContent) {
        if (record) categories.insert(record->TypeCategory);
    }
    engine::Json views = engine::Json::array();
    for (const CategoryOrderItem& view : CategoryOrder()) {
        // One category with items is enough for its view: if there are only "lips", the Face view
        // appears and still lists its four categories.
        const bool any = std::any_of(view.Categories.begin(), view.Categories.end(),
                                     [&](const std::string& c) { return categories.count(c) != 0; });
        if (!any) continue;
        // Indexed by the enum's value, so the strings have to stay in the order of
        // CategoryDisplayType.
        static const char* const kDisplay[] = {"normal", "stacked", "hidden"};
        views.push_back({{"name", view.Name},
                         {"displaytype", kDisplay[static_cast<int>(view.DisplayType)]},
                         {"categories", view.Categories}});
    }
    engine::Json setList = engine::Json::array();
    for (const auto& [id, set] : self->sets) {
        setList.push_back({{"id", id}, {"icon", {{"type", "svg"}}}, {"categories", set ? set->Categories : std::vector<std::string>{}}});
    }
    if (callback) callback(engine::Json{{"views", std::move(views)}, {"sets", std::move(setList)}});
}

void CharacterItemManager::GetViewDataForCategory(const std::string& category, const std::string& gender,
                                                  std::function<void(const engine::Json&)> callback) {
    StartRoutine(ViewDataRoutine(this, category, gender, std::move(callback)));
}

// The strings are taken by value because the references passed to GetViewDataForCategory may be
// gone by the time the coroutine resumes.
engine::Routine CharacterItemManager::ViewDataRoutine(CharacterItemManager* self, std::string category, std::string gender,
                                                      std::function<void(const engine::Json&)> callback) {
    self->IsJSONContentReady = false;
    while (self->IsLoadingContent()) co_await engine::NextFrame{};
    engine::Json items = engine::Json::array();
    // The list holds raw pointers, which is sound here because the coroutine does not suspend
    // between getting them and using them.
    for (CCItem* item : self->GetAllItemsInCategoryByGender(category, gender, true)) items.push_back(item->GetJsonRepresentation());
    if (callback) callback(engine::Json{{"items", std::move(items)}});
    // Set after the callback has returned, so the flag stays false while the items are being
    // delivered.
    self->IsJSONContentReady = true;
}

void CharacterItemManager::ContentReady(std::function<void(bool ready)> callback) {
    // With nothing loading, the callback runs before ContentReady returns; otherwise it comes from
    // a later frame.
    if (!IsLoadingContent()) {
        if (callback) callback(true);
        return;
    }
    StartRoutine(ContentReadyRoutine(this, std::move(callback)));
}

engine::Routine CharacterItemManager::ContentReadyRoutine(CharacterItemManager* self, std::function<void(bool)> callback) {
    float left = CONTENT_READY_TIMEOUT;
    while (self->IsLoadingContent() && left > 0.0f) {
        // Unscaled time keeps running when the engine's time scale is slowed or zero, so the
        // timeout still expires. At 0.02 s a frame, 25 s come to about 1250 frames.
        left -= engine::Time::UnscaledDeltaTime();
        co_await engine::NextFrame{};
    }
    // Time used up while still loading is a failure, not a catalogue that is ready.
    const bool ready = !self->IsLoadingContent();
    if (!ready) engine::Log::Error("The creator items were not ready within " + std::to_string(CONTENT_READY_TIMEOUT) + " s");
    if (callback) callback(ready);
}

engine::Json CharacterItemManager::CreateNewDovinaCharacterTemplate(engine::Json characterTemplate,
                                                                    const std::string& username) const {
    if (!characterTemplate.is_object() || !characterTemplate.contains("IsMale") || !characterTemplate["IsMale"].is_boolean()) {
        throw std::invalid_argument("the platform character says nothing of IsMale");
    }
    const bool male = characterTemplate["IsMale"].get<bool>();
    std::string lower = username;
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    engine::Json made = engine::Json::object();
    made["id"] = characterTemplate.value("characterId", engine::Json());
    // A character without a name gets the username in lower case: "MixedCase" gives the name
    // "mixedcase", while "username" keeps its spelling.
    made["name"] = characterTemplate.contains("name") ? characterTemplate["name"] : engine::Json(lower);
    made["version"] = 1;
    made["type"] = "Dovina";
    made["username"] = username;
    // Replaces any voice the character brought along. This and the reads of the id and the name
    // must come before the move below, which empties characterTemplate.
    characterTemplate["voice"] = {{"id", male ? kDefaultMaleVoice : kDefaultFemaleVoice}, {"variation", VoiceItem::kNoVariation}};
    made["definition"] = std::move(characterTemplate);
    return made;
}

std::optional<std::string> CharacterItemManager::GetRandomName(const std::string& gender) const {
    const auto it = randomNames.find(gender);
    if (it == randomNames.end() || !it->second.is_array() || it->second.empty()) return std::nullopt;
    // Relies on the upper end of Range being exclusive: five names give an index from 0 to 4.
    const engine::Json& name = it->second[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(it->second.size())))];
    return name.is_string() ? std::optional<std::string>(name.get<std::string>()) : std::nullopt;
}

// Draws one item with a chance proportional to its weight. With the weights 5, 3 and 2 and r = 6,
// the first item is passed (6 is not below 5, r becomes 1) and the second is taken (1 < 3). The
// list is a copy, so sorting it leaves the caller's order alone.
CCItem* CharacterItemManager::ChooseRandomItem(std::vector<CCItem*> items, const std::string& gender) {
    const int n = static_cast<int>(items.size());
    int total = 0;
    // The walk below reads RandomWeight, so it must hold the weights just computed for this gender
    // and list size; stale ones would not add up to total.
    for (CCItem* item : items) total += item->ComputeItemRandomWeight(gender, n);
    // With a total of 0, r is 0 and no item of weight 0 satisfies r < 0, so the result is null, as
    // it is for an empty list.
    int r = total > 0 ? engine::Random::Range(0, total) : 0;
    // Putting the heaviest first shortens the walk and does not change any item's chance.
    std::stable_sort(items.begin(), items.end(), [](const CCItem* a, const CCItem* b) { return a->RandomWeight > b->RandomWeight; });
    for (CCItem* item : items) {
        if (r < item->RandomWeight) return item;
        r -= item->RandomWeight;
    }
    return nullptr;
}

// A head's variations serve as the skin tones, so the result is a variation id. An empty or
// unknown head id gives none.
std::optional<std::string> CharacterItemManager::RandomizeSkinColor(const std::string& headID, const std::string& gender) {
    CCItem* head = headID.empty() ? nullptr : GetContentData(headID);
    if (!head) return std::nullopt;
    const DescriptorBase* skin = head->ChooseRandomVariation(gender);
    return skin ? std::optional<std::string>(skin->ID) : std::nullopt;
}

void CharacterItemManager::RandomizeTemplate(ExtendedJObject& characterTemplate) {
    engine::Json& json = characterTemplate.Data();
    const std::string gender = engine::Random::Range(0, 2) == 0 ? "male" : "female";
    // Written before the definition is looked at, so the template has a definite gender even when
    // there is nothing else to randomize.
    json["gender"] = gender;
    if (!json.contains("definition") || !json["definition"].is_object()) return;
    engine::Json& definition = json["definition"];
    for (auto& [category, member] : definition.items()) {
        if (!member.is_object()) continue;
        // Left unsorted, because ChooseRandomItem orders its own copy by weight.
        const std::vector<CCItem*> items = GetAllItemsInCategoryByGender(category, gender, false);
        // A part with no items for this gender keeps what the template had, and so does one for
        // which no item is drawn.
        if (items.empty()) continue;
        CCItem* item = ChooseRandomItem(items, gender);
        if (!item) continue;
        member["id"] = item->ID;
        if (const DescriptorBase* variation = item->ChooseRandomVariation(gender)) member["variation"] = variation->ID;
        if (category == "head") {
            const auto skin = RandomizeSkinColor(item->ID, gender);
            // Because "skincolor" is known to exist, writing to it adds no key to the object being
            // iterated. The tone replaces the variation drawn above, so that the head and the skin
            // color name the same one.
            if (skin && definition.contains("skincolor") && definition["skincolor"].is_object()) {
                member["variation"] = *skin;
                definition["skincolor"]["variation"] = *skin;
            }
        }
    }
}

void CharacterItemManager::CreateNewCharacterTemplate(const std::string& gender, const engine::Color& backgroundColor,
                                                      const std::function<void(std::shared_ptr<ExtendedJObject>)>& callback) {
    // "random" is looked up like any gender, so it too needs a base template whose own gender text
    // is "random".
    const auto base = baseTemplates.find(gender);
    if (base == baseTemplates.end()) {
        if (callback) callback(nullptr);
        return;
    }
    // A copy: the stored base template stays as it was read for the next new character.
    auto characterTemplate = std::make_shared<ExtendedJObject>(base->second.Data());
    engine::Json& json = characterTemplate->Data();
    json["id"] = engine::Guid::NewGuid().ToString('D');
    json["type"] = "Quorvane";
    json["icon"] = "";
    json["name"] = "";
    if (gender == "random") {
        // Replaces the gender "random" with "male" or "female", which the name lookup below
        // depends on.
        RandomizeTemplate(*characterTemplate);
    } else if (json.contains("definition") && json["definition"].is_object()) {
        engine::Json& definition = json["definition"];
        const std::string head = definition.contains("head") && definition["head"].is_object()
                                     ? definition["head"].value("id", std::string())
                                     : std::string();
        const auto skin = RandomizeSkinColor(head, characterTemplate->Text("gender"));
        if (definition.contains("skincolor") && definition["skincolor"].is_object() && definition["head"].is_object()) {
            // Without a tone both variations become null, so the head and the skin color still
            // agree.
            const engine::Json value = skin ? engine::Json(*skin) : engine::Json();
            definition["head"]["variation"] = value;
            definition["skincolor"]["variation"] = value;
        }
    }
    const auto name = GetRandomName(characterTemplate->Text("gender"));
    // JSON null marks that no name was found for the gender.
    json["name"] = name ? engine::Json(*name) : engine::Json();
    json["backgroundColor"] = {{"r", backgroundColor.r}, {"g", backgroundColor.g}, {"b", backgroundColor.b}, {"a", backgroundColor.a}};
    if (callback) callback(characterTemplate);
}

void CharacterItemManager::BuildRandomNames(const std::string& path) {
    const auto bytes = ReadWhole(path, true);
    if (!bytes) {
        engine::Log::Warning("The random names are missing: " + path);
        return;
    }
    // With exceptions turned off, malformed text gives a discarded value, which the is_object test
    // on the next line rejects.
    const engine::Json json = engine::Json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (!json.is_object() || !json.contains("randomNames") || !json["randomNames"].is_object()) return;
    for (const auto& [gender, names] : json["randomNames"].items()) {
        if (names.is_array()) randomNames[gender] = names;
    }
}

// Files each template under the "gender" text it contains, not under its file name. Files directly
// in the folder are read and subfolders are passed over.
void CharacterItemManager::BuildBaseTemplates(const std::string& folder) {
    const CachedAssetsPath* node = CachedPaths() ? CachedPaths()->FindAssetPath(folder) : nullptr;
    if (!node) {
        engine::Log::Warning("The base character templates are missing: " + folder);
        return;
    }
    for (const auto& child : node->Children) {
        if (!child || child->IsDirectory) continue;
        const auto bytes = ReadWhole(child->CurrentPath, true);
        if (!bytes) continue;
        const engine::Json json = engine::Json::parse(bytes->begin(), bytes->end(), nullptr, false);
        if (!json.is_object()) {
            engine::Log::Error("A base character template is no JSON object: " + child->CurrentPath);
            continue;
        }
        ExtendedJObject base(json);
        base.Data()["id"] = engine::Guid::NewGuid().ToString('D');
        const std::string gender = base.Text("gender");
        // The first template of a gender stays and a later one is logged and dropped, so the order
        // of the folder's children decides.
        if (baseTemplates.count(gender)) {
            engine::Log::Error("Two base character templates of the gender \"" + gender + "\": " + child->CurrentPath);
            continue;
        }
        baseTemplates.emplace(gender, std::move(base));
    }
}

void CharacterItemManager::InitializePredefinedAnimations(const std::string& folder) {
    const CachedAssetsPath* node = CachedPaths() ? CachedPaths()->FindAssetPath(folder) : nullptr;
    if (!node) return;
    for (const auto& child : node->Children) {
        if (!child || child->IsDirectory) continue;
        const auto bytes = ReadWhole(child->CurrentPath, true);
        if (!bytes) continue;
        engine::Json json = engine::Json::parse(bytes->begin(), bytes->end(), nullptr, false);
        if (!json.is_object() || !json.contains("id") || !json["id"].is_string()) {
            engine::Log::Error("A preset animation without an id: " + child->CurrentPath);
            continue;
        }
        const std::string id = json["id"].get<std::string>();
        // The id was copied out first because json is moved into the item here. An entry already
        // under that id is replaced.
        AvailableContent[id] = std::make_shared<AnimationItem>(id, "animation", "neutral", BundleType::AnimationType, std::move(json));
        // The record is written straight into the map, so its place in the order is noted here by
        // hand.
        NoteStored(storedOrder_, id);
    }
}

void CharacterItemManager::ListenForContentRemoved(const std::string& id) {
    RemoveContentData(id);
    // The category lists share ownership of the records, so without a rebuild they would go on
    // offering the removed item.
    OrganizeItemsByCategory();
}

std::vector<CharacterItemManager::RecordPtr> CharacterItemManager::RecordsInStoredOrder() const {
    std::vector<RecordPtr> records;
    std::set<std::string> listed;
    for (const std::string& id : storedOrder_) {
        // Ids without a record are passed over. With the order [b, a] and the records a, b and c,
        // the result is b, a, c.
        if (RecordPtr record = GetContentRecord(id); record && listed.insert(id).second) records.push_back(std::move(record));
    }
    // Records put in by other hands come last, by id.
    for (const auto& [key, record] : AvailableContent) {
        if (record && listed.insert(key).second) records.push_back(record);
    }
    return records;
}

void CharacterItemManager::OrganizeItemsByCategory() {
    std::map<std::string, std::vector<RecordPtr>> sorted;
    for (const RecordPtr& record : RecordsInStoredOrder()) sorted[record->TypeCategory].push_back(record);
    // The lists are built aside and put in place as a whole. From here on sortedItems has a value,
    // even for an empty catalogue.
    sortedItems = std::move(sorted);
}

// The pointers are borrowed from records that the catalogue and the lists own, so they should not
// be kept across a removal or a rebuild. Before the first organise step the result is empty.
std::vector<CCItem*> CharacterItemManager::GetAllItemsInCategoryByGender(const std::string& category,
                                                                         const std::string& gender, bool sort) const {
    std::vector<CCItem*> items;
    if (!sortedItems) return items;
    auto it = sortedItems->find(category);
    if (it == sortedItems->end()) return items;
    for (const RecordPtr& record : it->second) {
        // For "male" this takes the male and the neutral items; asking for "neutral" gives the
        // neutral ones alone.
        if (record->Gender == gender || record->Gender == "neutral") items.push_back(record.get());
    }
    if (sort) {
        // The stable sort leaves items that compare equal in the order in which they were stored.
        std::stable_sort(items.begin(), items.end(), [](const CCItem* a, const CCItem* b) { return a->CompareTo(b) < 0; });
    }
    return items;
}

} // namespace qv
