/*
 * Records and live objects are kept apart: AvailableContent maps ids and aliases to shared
 * records, and ContentInstances holds what was instantiated from them. Updates queued with
 * AddDatabaseUpdate are drained by UpdateRoutine, which Init starts unless updates are run
 * externally. InstantiateContent hands out a live instance at once, or starts a routine that
 * creates one from its record. isLoadingContent_ links the parts: queueing sets it, the drained
 * queue clears it, and the purchase check waits for it.
 */
#pragma once
// The generic content database: installed records by id (and alias), the live instances shared
// by reference count, queued database updates run one after another, and the events of added and
// removed records. The content catalogue and the creator item catalogue are built on it; they
// supply which records enter (VersionControlBundle) and what happens when an update is complete.
// Main thread only.
#include "content/ContentBase.h"
#include "content/ContentInstanceTable.h"
#include "content/ContentTypes.h"
#include "content/DatabaseUpdateObject.h"
#include "engine/Component.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "host/files/CachedAssetsPath.h"
#include "host/platform/CrashHelp.h"
#include "host/startup/IContentManager.h"
#include "host/files/NormalFileHandle.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace qv {

// The routines below are static and hold the database as a plain pointer, so it must stay alive
// while one of them is suspended.
template <class T>
class ContentLoaderBase : public engine::Component, public IContentManager<T> {
public:
    using typename IContentManager<T>::InstanceCallback;
    using typename IContentManager<T>::ContentAddedDelegate;
    using typename IContentManager<T>::ContentRemovedDelegate;
    using RecordPtr = std::shared_ptr<T>;
    using UpdatePtr = std::shared_ptr<DatabaseUpdateObject<T>>;
    using Request = ContentLoadRequest<T>;

    bool IsLoadingContent() const override { return isLoadingContent_; }
    // While UpdateRoutine runs, a true set by hand lasts only until the loop next finds the queue
    // empty.
    void SetIsLoadingContent(bool loading) { isLoadingContent_ = loading; }
    bool IsJSONContentReady = false;
    // While true, UpdateRoutine starts no further update and looks again each frame; one already
    // being processed is not interrupted by it.
    bool IsUnloadingContent = false;
    // A record with an alias sits under two keys that share one object, so the size counts keys,
    // not records.
    std::map<std::string, RecordPtr> AvailableContent;
    ContentInstanceTable ContentInstances;
    // Serves as a lock: one InstantiateRoutine at a time gets past its opening wait, and the
    // others look again each frame.
    bool IsInstantiatingAsynchronously = false;

    // Decides whether a freshly loaded record enters; stores accepted ones with AddContentToDatabase.
    virtual bool VersionControlBundle(const std::string& id, RecordPtr record, ContentLoadType type) = 0;
    virtual void ContentLoadComplete() = 0;
    // The concrete databases hand the update this database and queue it.
    void UpdateDatabase(UpdatePtr update) override = 0;
    bool DatabaseReady() const override = 0;

    // ---- set-up and updates ----------------------------------------------------------------

    void Init(bool externalUpdate) {
        // Drops records and waiting updates, but leaves the instance table and the registered
        // handlers as they are.
        AvailableContent.clear();
        databaseUpdates_.clear();
        isLoadingContent_ = false;
        externalUpdate_ = externalUpdate;
        updateDatabase_ = true;
        // With external updates no loop runs here, so isLoadingContent_ stays true after queueing
        // until SetIsLoadingContent(false) or another Init.
        if (!externalUpdate_) StartRoutine(UpdateRoutine(this));
    }
    void SetMaxJobs(int maxJobs) { maxJobs_ = maxJobs; }
    int MaxJobs() const { return maxJobs_; }
    void AddDatabaseUpdate(UpdatePtr update) {
        // Set on queueing rather than when processing starts, so a caller that checks straight
        // afterwards already sees the database as busy.
        isLoadingContent_ = true;
        databaseUpdates_.push_back(std::move(update));
    }
    // The update in progress has already left the queue, so zero does not mean idle;
    // IsLoadingContent tells that.
    std::size_t QueuedUpdates() const { return databaseUpdates_.size(); }
    void SetCachedPaths(std::shared_ptr<const CachedAssetsPath> cachedPaths) { cachedPaths_ = std::move(cachedPaths); }
    const std::shared_ptr<const CachedAssetsPath>& CachedPaths() const { return cachedPaths_; }

    // Handlers run in the order of registration, and one registered twice runs twice.
    void RegisterContentAddedEvent(ContentAddedDelegate handler) override { contentAdded_.push_back(std::move(handler)); }
    void RegisterContentRemovedEvent(ContentRemovedDelegate handler) override {
        contentRemoved_.push_back(std::move(handler));
    }

    // ---- records ---------------------------------------------------------------------------

    void AddContentToDatabase(const std::string& id, RecordPtr record) {
        if (!record) return;
        T* added = record.get();
        auto stored = AvailableContent.find(id);
        if (stored == AvailableContent.end()) {
            AvailableContent.emplace(id, record);
        } else if (stored->second && stored->second->Persistent) {
            engine::Log::Warning("Trying to replace persistent content: " + id);
        } else {
            // Only the map's share changes. Holders of a shared pointer keep the old record, but
            // raw pointers from GetContentData dangle once its last share is gone.
            stored->second = record;
        }
        if (!record->AliasID.empty()) {
            auto alias = AvailableContent.find(record->AliasID);
            if (alias == AvailableContent.end()) {
                AvailableContent.emplace(record->AliasID, record);
            } else if (!record->Persistent) {
                alias->second = record;
            }
        }
        for (auto& handler : contentAdded_) {
            if (handler) handler(added);
        }
    }

    // The pointer carries no ownership: removing or replacing the record can free it. Code that
    // waits across frames should hold GetContentRecord's shared pointer instead.
    T* GetContentData(const std::string& id) const override {
        if (id.empty()) return nullptr;
        auto it = AvailableContent.find(id);
        return it == AvailableContent.end() ? nullptr : it->second.get();
    }
    RecordPtr GetContentRecord(const std::string& id) const {
        auto it = AvailableContent.find(id);
        return it == AvailableContent.end() ? nullptr : it->second;
    }
    template <class U>
    U* GetContentDataWithType(const std::string& id) const {
        // Gives null for a missing id and for a record of another type; unlike GetContentOfType it
        // also accepts classes derived from U.
        return dynamic_cast<U*>(GetContentData(id));
    }
    bool ContainsContent(const std::string& id) const override { return AvailableContent.count(id) != 0; }

    // Records whose exact type is U, once per key.
    template <class U>
    std::vector<U*> GetContentOfType() const {
        std::vector<std::string> keys;
        for (const auto& [key, record] : AvailableContent) keys.push_back(key);
        std::vector<U*> out;
        for (const std::string& key : keys) {
            T* record = GetContentData(key);
            // The exact type match is what makes the static_cast valid. A record stored as "tree"
            // with the alias "oak" is returned twice.
            if (record && typeid(*record) == typeid(U)) out.push_back(static_cast<U*>(record));
        }
        return out;
    }

    void RemoveContentData(const std::string& id) override {
        ContentInstances.RemoveUnreferenced(id);
        if (auto it = AvailableContent.find(id); it != AvailableContent.end()) {
            // This copy keeps the record alive after the erase, which may drop the map's last
            // share while DeleteBundle and AliasID are still needed.
            RecordPtr record = it->second;
            AvailableContent.erase(it);
            if (record) {
                record->DeleteBundle();
                if (!record->AliasID.empty()) AvailableContent.erase(record->AliasID);
            }
        }
        // Handlers are told even when the id was not stored, so they must cope with ids they do
        // not know.
        for (auto& handler : contentRemoved_) {
            if (handler) handler(id);
        }
    }

    ContentState RequestContentStatus(const std::string& id) const override {
        T* record = GetContentData(id);
        if (!record) return ContentState::NotInstalled;
        // Checked before Validate, so a record marked for update reports OutDated even if its data
        // would not validate.
        if (record->UpdateBundle) return ContentState::OutDated;
        return record->Validate() ? ContentState::Installed : ContentState::NotInstalled;
    }

    // Compares installed records with a product list (JSON array of {"productId", "md5" or
    // "checksum"}) once the database has stopped loading.
    void CheckContentAgainstPurchases(std::string productList, std::function<void(const engine::Json&)> callback) {
        // The list and callback are moved into the routine's own parameters, because it may still
        // be waiting after this call returns.
        StartRoutine(CheckPurchasesRoutine(this, std::move(productList), std::move(callback)));
    }

    // ---- instances -------------------------------------------------------------------------

    void InstantiateContent(ManuscriptLoadState* loadState, const std::string& id, InstanceCallback onComplete) override {
        if (!id.empty()) {
            // For a live instance the callback runs before this method returns, otherwise possibly
            // frames later; callers must be ready for both. An empty id skips this path and is
            // reported as missing by the routine.
            if (ContentInstance* live = ContentInstances.Acquire(id)) {
                if (onComplete) onComplete(live);
                return;
            }
        }
        StartRoutine(InstantiateRoutine(this, loadState, id, std::move(onComplete)));
    }
    template <class U>
    U* GetContentInstance(const std::string& id) const {
        return ContentInstances.template Get<U>(id);
    }
    ContentInstance* AddContentInstance(const std::string& id, ContentInstancePtr instance) {
        return ContentInstances.Add(id, std::move(instance));
    }
    void UnloadContentInstance(const std::string& id) override {
        // The temporary name lives until the end of the full expression, so its character pointer
        // is valid throughout Unload.
        ContentInstances.Unload(id, DatabaseName().c_str());
    }
    void CheckForLeakedContent() override { ContentInstances.CheckForLeakedContent(); }

    // ---- application events ----------------------------------------------------------------

    void ApplicationBecameActive() override { engine::Log::Info("became active!!"); }
    void ApplicationResignedActive() override { engine::Log::Info("resigned active!!"); }
    void ApplicationTerminated() override { ContentInstances.DestroyAll(); }

    // ---- filing files into a load request --------------------------------------------------

    static void PushInternalPaths(Request& request, const std::vector<FileHandlePtr>* files, ContentLocation,
                                  std::int32_t priority) {
        if (!files) return;
        for (const FileHandlePtr& file : *files) {
            // The location argument is ignored: these files are listed as BuiltinPath whatever the
            // caller passes.
            request.PushPath(std::make_shared<typename Request::FileListing>(ContentLocation::BuiltinPath, file, nullptr),
                             priority);
        }
    }

    // Every file of the folder whose extension equals a filter, then each sub-folder's, depth first.
    static void FindContent(Request& request, const std::filesystem::path& folder, const std::vector<std::string>& filters,
                            ContentLocation location, std::int32_t priority,
                            std::shared_ptr<ICopyContentFile> copyHandler = nullptr) {
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) return;
        // Sub-folders are gathered first and searched after the loop, so this folder's own files
        // are pushed before those of deeper folders.
        std::vector<std::filesystem::path> subfolders;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            // With an error code, an entry whose type cannot be read fails both tests and is
            // passed over instead of throwing.
            std::error_code typeError;
            if (entry.is_directory(typeError)) {
                subfolders.push_back(entry.path());
                continue;
            }
            if (!entry.is_regular_file(typeError)) continue;
            const std::string extension = IFileHandle::ExtensionOf(entry.path().filename().string());
            if (std::find(filters.begin(), filters.end(), extension) == filters.end()) continue;
            request.PushPath(std::make_shared<typename Request::FileListing>(
                                 location, std::make_shared<NormalFileHandle>(entry.path()), copyHandler),
                             priority);
        }
        for (const auto& sub : subfolders) FindContent(request, sub, filters, location, priority, copyHandler);
    }

    // ---- catalogue operations the concrete databases serve ---------------------------------

    virtual void DeleteExternalResources() {}
    // The base version never calls the callback, so a caller gets an answer only from a database
    // that overrides it.
    void GetContentAsJSON(const std::string&, std::function<void(const engine::Json&)>) override {}

    void OnDestroy() override { DeleteExternalResources(); }

protected:
    // The class name used in crash reports.
    virtual std::string DatabaseName() const { return "ContentLoaderBase"; }

    // Only stored here for derived classes; UpdateRoutine does not read it and runs one update at
    // a time whatever its value.
    int maxJobs_ = 1;
    std::shared_ptr<const CachedAssetsPath> cachedPaths_;

private:
    static engine::Routine UpdateRoutine(ContentLoaderBase* self) {
        if (self->externalUpdate_) co_return;
        while (self->updateDatabase_) {
            if (self->databaseUpdates_.empty()) {
                // Cleared only once nothing is queued. With two updates waiting, the flag stays
                // true through both and the gap between them, and drops after the second.
                self->isLoadingContent_ = false;
                co_await engine::NextFrame{};
                continue;
            }
            if (self->IsUnloadingContent) {
                co_await engine::NextFrame{};
                continue;
            }
            // Taken out before processing, so updates queued meanwhile simply join the back, and
            // the local pointer keeps this one alive while it is suspended.
            UpdatePtr update = std::move(self->databaseUpdates_.front());
            self->databaseUpdates_.pop_front();
            if (!update) continue;
            // An update that fails must not stop the routine: start-up waits for it to go idle.
            try {
                co_await update->Process();
            } catch (const std::exception& e) {
                CrashHelp::Report(self->DatabaseName(), std::string("Database update failed: ") + e.what(), &e);
            }
        }
    }

    static engine::Routine InstantiateRoutine(ContentLoaderBase* self, ManuscriptLoadState* loadState, std::string id,
                                              InstanceCallback onComplete) {
        while (self->IsInstantiatingAsynchronously) co_await engine::NextFrame{};
        // Nothing suspends between the end of the wait and this line, so on the single thread two
        // waiting requests cannot both take the lock.
        self->IsInstantiatingAsynchronously = true;
        // Each way out below must go through here, or later requests would wait forever. The lock
        // is released before the callback, so the callback can request more content.
        auto finish = [self, &onComplete](ContentInstance* instance) {
            self->IsInstantiatingAsynchronously = false;
            if (onComplete) onComplete(instance);
        };

        // Holding a share keeps the record alive if it is removed from the database while its
        // instance is being created.
        RecordPtr record = id.empty() ? nullptr : self->GetContentRecord(id);
        if (!record) {
            engine::Log::Error("Missing bundle: " + id);
            finish(nullptr);
            co_return;
        }
        // Looks again after the wait. If "tree" is requested twice in one frame, the first request
        // creates it and the second finds it live here instead of building a duplicate.
        if (ContentInstance* live = self->ContentInstances.Acquire(id)) {
            finish(live);
            co_return;
        }

        struct Delivery {
            bool called = false;
            ContentInstancePtr instance;
        };
        // Shared with the callback, which may be kept longer than this routine runs; a late
        // delivery then writes to live memory, not to a destroyed frame.
        auto delivery = std::make_shared<Delivery>();
        engine::Routine creation;
        bool running = false;
        try {
            creation = record->CreateContentInstance(loadState, [delivery, id](ContentInstancePtr instance) {
                // Only the first delivery counts, even when it was null.
                if (delivery->called) return;
                delivery->called = true;
                delivery->instance = std::move(instance);
                if (!delivery->instance) engine::Log::Error("Missing bundle: " + id);
            });
            // The first step is taken at once, so a creation that needs no waiting finishes within
            // this frame.
            running = creation.Step();
        } catch (const std::exception& e) {
            CrashHelp::Report(self->DatabaseName(), "Instantiating " + id + " failed: " + e.what(), &e);
            running = false;
        }
        // Stepped by hand rather than awaited, so that an abort can be noticed between any two
        // steps.
        while (running) {
            if (ContentBase::AbortContentLoad(loadState)) {
                // An instance already delivered is not in the table yet, so nothing else would
                // destroy it.
                if (delivery->instance) delivery->instance->Destroy();
                delivery->instance.reset();
                engine::Log::Info("aborting load!");
                finish(nullptr);
                co_return;
            }
            co_await engine::NextFrame{};
            try {
                running = creation.Step();
            } catch (const std::exception& e) {
                CrashHelp::Report(self->DatabaseName(), "Instantiating " + id + " failed: " + e.what(), &e);
                running = false;
            }
        }
        // Covers a callback that was never called, one that delivered null, and a creation that
        // failed before delivering.
        if (!delivery->instance) {
            finish(nullptr);
            co_return;
        }
        // The instance enters the table before finish releases the lock, so the next waiting
        // request for this id finds it.
        finish(self->AddContentInstance(id, std::move(delivery->instance)));
    }

    // Zero stands for no usable checksum. Numbers beyond 32 bits give zero instead of being cut
    // down: 4294967297 yields 0, not 1. Negative and fractional numbers also give zero.
    static std::uint32_t ChecksumOf(const engine::Json& value) {
        if (value.is_number_unsigned()) {
            const auto n = value.get<std::uint64_t>();
            return n <= 0xFFFFFFFFull ? static_cast<std::uint32_t>(n) : 0u;
        }
        if (value.is_string()) return ContentFile::ParseChecksum(value.get<std::string>());
        return 0;
    }

    static engine::Routine CheckPurchasesRoutine(ContentLoaderBase* self, std::string productList,
                                                 std::function<void(const engine::Json&)> callback) {
        while (self->isLoadingContent_) co_await engine::NextFrame{};
        engine::Json result = {{"Status", "Success"},
                               {"OutdatedProducts", engine::Json::array()},
                               {"MissingProducts", engine::Json::array()}};
        // Parsing with exceptions turned off turns malformed text into a discarded value, which
        // the next test catches.
        const engine::Json products = engine::Json::parse(productList, nullptr, false);
        if (products.is_discarded() || !products.is_array()) {
            engine::Log::Error("Product list is not a JSON array");
            result["Status"] = "Failed";
            if (callback) callback(result);
            co_return;
        }
        for (const engine::Json& product : products) {
            if (!product.is_object() || !product.contains("productId") || !product["productId"].is_string()) {
                engine::Log::Warning("Product list entry without a product id skipped");
                continue;
            }
            const std::string id = product["productId"].get<std::string>();
            T* stored = self->GetContentData(id);
            if (!stored) {
                result["MissingProducts"].push_back({{"ID", id}});
                continue;
            }
            std::uint32_t expected = product.contains("md5") ? ChecksumOf(product["md5"]) : 0u;
            // The second field is consulted only if the first is absent or unusable: an md5 of 0
            // with a checksum of 1234 expects 1234.
            if (expected == 0 && product.contains("checksum")) expected = ChecksumOf(product["checksum"]);
            if (stored->CRC32Checksum == expected) continue;
            stored->ToggleUpdate(true);
            result["OutdatedProducts"].push_back({{"ID", id}});
        }
        // One entry in either list changes the status; an empty product list leaves it at Success.
        if (!result["OutdatedProducts"].empty() || !result["MissingProducts"].empty()) {
            result["Status"] = "OutdatedContentFound";
        }
        if (callback) callback(result);
    }

    bool isLoadingContent_ = false;
    bool externalUpdate_ = false;
    bool updateDatabase_ = false;
    // Filled at the back and emptied at the front, so updates run in the order they were queued.
    std::deque<UpdatePtr> databaseUpdates_;
    std::vector<ContentAddedDelegate> contentAdded_;
    std::vector<ContentRemovedDelegate> contentRemoved_;
};

} // namespace qv
