#include "characters/items/CharacterItemManager.h"

#include "characters/items/CCLoaderFactory.h"
#include "characters/items/CreatorItemTypes.h"
#include "characters/items/CreatorObjectService.h"
#include "characters/quicklz/QuickLZ.h"
#include "content/PackedFileBytes.h"
#include "contentfile/QCFFileLoader.h"
#include "host/files/FilePaths.h"
#include "host/platform/CrashHelp.h"
#include "host/startup/CharacterCreatorService.h"
#include "host/startup/UserInterface.h"

#include <algorithm>
#include <filesystem>
#include <thread>
#include <typeinfo>

namespace qv {
namespace {

int ProcessorCount() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

std::string FullPathOf(const CCItem& item) { return item.FilePath ? item.FilePath->FullName() : std::string(); }

} // namespace

const std::vector<CategoryOrderItem>& CharacterItemManager::CategoryOrder() {
    using D = CategoryDisplayType;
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
    CharacterCreatorService::ProvideCreatorObjectService(&CreatorObjectService::Shared());
    UserInterface::CreateCreatorDatabase.create = [](engine::Object& object,
                                                     std::shared_ptr<const CachedAssetsPath> cachedPaths) {
        auto* catalogue = object.AddComponent<CharacterItemManager>();
        catalogue->Setup(std::move(cachedPaths), false);
        return static_cast<IContentManager<CCItem>*>(catalogue);
    };
    UserInterface::CreateCreatorDatabase.listen = [](IContentManager<CCItem>& creator, IContentManager<ContentBase>& content) {
        auto* catalogue = dynamic_cast<CharacterItemManager*>(&creator);
        if (!catalogue) return;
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
    if (CharacterCreatorService::CreatorObjectService() == &CreatorObjectService::Shared()) {
        CharacterCreatorService::ProvideCreatorObjectService(nullptr);
    }
}

void CharacterItemManager::Setup(std::shared_ptr<const CachedAssetsPath> cachedPaths, bool externalUpdate) {
    SetCachedPaths(std::move(cachedPaths));
    Init(externalUpdate);
    {
        std::lock_guard lock(iconsLock_);
        icons_.clear();
    }
    RegisterContentAddedEvent([this](CCItem* record) {
        if (record) IndexIcons(record->ID, GetContentRecord(record->ID));
    });
    SetMaxJobs(ProcessorCount() * kJobsPerCore);
    unloadQueue.clear();
    uncacheItems = true;
}

void CharacterItemManager::Initialize(std::function<void(float)> progress, std::function<void(bool)> contentReady,
                                      bool editorMode) {
    auto request = std::make_shared<Request>(CachedPaths(), editorMode);
    request->SetHandlerFactory(std::make_shared<CCLoaderFactory>());
    const std::vector<std::string> extensions = {".qcf", ".content"};
    if (const CachedAssetsPath* packed = CachedPaths() ? CachedPaths()->FindAssetPath(FilePaths::BuiltInCCItemsPath) : nullptr) {
        std::vector<FileHandlePtr> files;
        packed->FindContentInternal(files, extensions);
        PushInternalPaths(*request, &files, ContentLocation::BuiltinPath, kPackedListing);
    }
    const std::string stored = FilePaths::LocalCCItemsPath();
    std::error_code ec;
    std::filesystem::create_directories(stored, ec);
    FindContent(*request, stored, extensions, ContentLocation::DocumentsPath, kStorageListing);
    UpdateDatabase(std::make_shared<DatabaseUpdateObject<CCItem>>(request, std::move(progress), std::move(contentReady),
                                                                   MaxJobs(), true));
    if (!unloadRoutineStarted_) {
        unloadRoutineStarted_ = true;
        StartRoutine(UnloadRoutine(this));
    }
}

void CharacterItemManager::UpdateDatabase(UpdatePtr update) {
    if (!update) return;
    update->SetContentDatabase(this);
    AddDatabaseUpdate(std::move(update));
}

void CharacterItemManager::Release(CCItem& item) {
    if (item.IsCached || item.GetRootNode()) item.Unload(false);
}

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
        record->DeleteBundle();
        engine::Log::Info("Loaded asset is out of date: " + path);
        // A skeleton that loses holds its tree: nothing else will release it.
        Release(*record);
        return false;
    case VersionResult::ContentIsEqual: {
        const std::string storedName = stored->FilePath ? stored->FilePath->Name() : std::string();
        const std::string newName = record->FilePath ? record->FilePath->Name() : std::string();
        if (storedName != newName) stored->DeleteBundle();
        AddContentToDatabase(record->ID, record);
        engine::Log::Info("Existing asset and loaded asset have matching dates, old one has been replaced: " + path);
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

void CharacterItemManager::RemoveContentData(const std::string& id) {
    if (RecordPtr record = GetContentRecord(id)) Release(*record);
    ContentLoaderBase<CCItem>::RemoveContentData(id);
    IndexIcons(id, nullptr);
}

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
    for (const auto& [key, record] : AvailableContent) {
        // Voice and animation items are not sold on their own.
        if (!record) continue;
        const CCItem& item = *record;
        if (typeid(item) == typeid(CCItem)) items.push_back(item.GetSimplifiedJsonRepresentation());
    }
    if (callback) callback(items);
}

void CharacterItemManager::DeleteExternalResources() {
    unloadQueue.clear();
    for (auto& [key, record] : AvailableContent) {
        if (record) Release(*record);
    }
}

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
    if (item->FilePath && item->FilePath->Exists()) {
        NodePtr root;
        try {
            if (item->FilePath->Internal()) {
                auto bytes = ReadPackedFileBytes(*item->FilePath);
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
        item->Load(std::move(root));
    }
    if (callback) callback(item.get());
}

void CharacterItemManager::UnloadItem(const std::string& id) {
    RecordPtr item = id.empty() ? nullptr : GetContentRecord(id);
    if (!item) return;
    item->DecrementReferenceCount();
    if (item->ReferenceCount == 0) {
        IsUnloadingContent = true;
        unloadQueue.push_back(std::move(item));
    }
}

void CharacterItemManager::DrainUnloadQueue(bool editorMode) {
    while (!unloadQueue.empty()) {
        RecordPtr item = std::move(unloadQueue.front());
        unloadQueue.pop_front();
        // Requested again since it was released: it stays.
        if (item && item->ReferenceCount == 0) item->Unload(editorMode);
    }
    IsUnloadingContent = false;
}

void CharacterItemManager::UnloadCacheExternal(bool editorMode) {
    if (uncacheItems && !unloadQueue.empty()) DrainUnloadQueue(editorMode);
}

engine::Routine CharacterItemManager::UnloadRoutine(CharacterItemManager* self) {
    while (self->uncacheItems) {
        if (self->unloadQueue.empty()) {
            co_await engine::NextFrame{};
            continue;
        }
        co_await engine::EndOfFrame{};
        self->DrainUnloadQueue(false);
    }
}

void CharacterItemManager::ListenForContentAdded(ContentBase*) {}

void CharacterItemManager::ListenForContentRemoved(const std::string& id) {
    RemoveContentData(id);
    OrganizeItemsByCategory();
}

void CharacterItemManager::OrganizeItemsByCategory() {
    std::map<std::string, std::vector<RecordPtr>> sorted;
    for (const auto& [key, record] : AvailableContent) {
        if (record) sorted[record->TypeCategory].push_back(record);
    }
    sortedItems = std::move(sorted);
}

std::vector<CCItem*> CharacterItemManager::GetAllItemsInCategoryByGender(const std::string& category,
                                                                         const std::string& gender, bool sort) const {
    std::vector<CCItem*> items;
    if (!sortedItems) return items;
    auto it = sortedItems->find(category);
    if (it == sortedItems->end()) return items;
    for (const RecordPtr& record : it->second) {
        if (record->Gender == gender || record->Gender == "neutral") items.push_back(record.get());
    }
    if (sort) {
        std::stable_sort(items.begin(), items.end(), [](const CCItem* a, const CCItem* b) { return a->CompareTo(b) < 0; });
    }
    return items;
}

} // namespace qv
