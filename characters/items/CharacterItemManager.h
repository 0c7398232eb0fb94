#pragma once
// The creator item catalogue: every packed and downloaded item file's metadata as a CCItem, the
// items grouped by category, and the items' content loaded on demand, counted by reference and
// unloaded at the end of the frame in which the last holder let go. Main thread only.
#include "characters/items/CCItem.h"
#include "characters/data/ExtendedJObject.h"
#include "characters/items/CategoryOrderItem.h"
#include "characters/items/SetDescriptor.h"
#include "engine/Color.h"
#include "content/ContentLoaderBase.h"
#include "host/resources/ICreatorIconSource.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class CharacterItemManager : public ContentLoaderBase<CCItem>, public ICreatorIconSource {
public:
    static constexpr int kJobsPerCore = 24;
    static constexpr std::int32_t kPackedListing = 3;
    static constexpr std::int32_t kStorageListing = 2;

    // The views of the creator page, in order.
    static const std::vector<CategoryOrderItem>& CategoryOrder();
    // Makes start-up add this catalogue to its object (the host knows only its interface), the
    // item files' types known to the reader and the character library service installed.
    static void InstallStartupHook();
    static void UninstallStartupHook();

    void Setup(std::shared_ptr<const CachedAssetsPath> cachedPaths, bool externalUpdate);
    // Lists the packed and the stored item files into one update; the load runs in later frames.
    void Initialize(std::function<void(float)> progress, std::function<void(bool)> contentReady, bool editorMode);

    bool DatabaseReady() const override { return !IsLoadingContent(); }
    void UpdateDatabase(UpdatePtr update) override;
    void ContentLoadComplete() override { OrganizeItemsByCategory(); }
    bool VersionControlBundle(const std::string& id, RecordPtr record, ContentLoadType type) override;
    // A removed item that nobody holds lets its content go at once; one still held keeps it until
    // its last holder lets go (UnloadItem), so nothing a character wears is freed under it.
    void RemoveContentData(const std::string& id) override;
    // The store's list: {"id", "type": "item"} of every item.
    void GetContentAsJSON(const std::string& gender, std::function<void(const engine::Json&)> callback) override;
    void DeleteExternalResources() override;

    // Loads the item's whole file on its first request, counts the later ones; calls back with
    // the record (unloaded when its file is gone), or null for an id the catalogue lacks.
    void LoadItem(const std::string& id, const std::function<void(CCItem*)>& callback);
    // One reference less; at none the item is unloaded at the end of the frame, unless requested again.
    // A removed item still held takes the release before a record stored since under its id.
    void UnloadItem(const std::string& id);
    // Drains the unload queue at once.
    void UnloadCacheExternal(bool editorMode);

    // The item's main icon layer, or its variation's icon (variationIcon), as SVG text; none for
    // an id the catalogue lacks, a layer the item has not, or a layer that does not decompress
    // (logged). Safe on any thread: the page's icon requests come on the view kit's.
    std::optional<std::string> LoadSVG(const std::string& itemId, const std::string& layerId, bool variationIcon) override;

    // The voice item of the id; null for an id the catalogue lacks or one that is no voice.
    void LoadVoice(const std::string& id, const std::string& variation, const std::function<void(CCItem*)>& callback);
    // Once loading has ended: {"views", "sets"} for the creator page.
    void GetCharacterCreatorData(std::function<void(const engine::Json&)> callback);
    // Once loading has ended: {"items"} of the category for the gender, sorted.
    void GetViewDataForCategory(const std::string& category, const std::string& gender,
                                std::function<void(const engine::Json&)> callback);
    // Calls back true once loading has ended, or false when it has not within CONTENT_READY_TIMEOUT.
    void ContentReady(std::function<void(bool ready)> callback);
    static constexpr float CONTENT_READY_TIMEOUT = 25.0f;

    // A new character template of the gender ("male", "female" or "random"): a copy of the base
    // template with a new id, a random name and skin tone (every part at random for "random");
    // null without a base template for the gender.
    void CreateNewCharacterTemplate(const std::string& gender, const engine::Color& backgroundColor,
                                    const std::function<void(std::shared_ptr<ExtendedJObject>)>& callback);
    // An avatar-platform character as a template of the platform kind, its voice one of the
    // shipped defaults; throws std::invalid_argument when the character says nothing of "IsMale".
    engine::Json CreateNewDovinaCharacterTemplate(engine::Json characterTemplate, const std::string& username) const;
    static constexpr const char* kDefaultMaleVoice = "voice.calyra.en-gb";
    static constexpr const char* kDefaultFemaleVoice = "voice.calyra.en-us";
    std::optional<std::string> GetRandomName(const std::string& gender) const;
    void RandomizeTemplate(ExtendedJObject& characterTemplate);
    std::optional<std::string> RandomizeSkinColor(const std::string& headID, const std::string& gender);
    CCItem* ChooseRandomItem(std::vector<CCItem*> items, const std::string& gender);
    void BuildRandomNames(const std::string& path);
    void BuildBaseTemplates(const std::string& folder);
    void InitializePredefinedAnimations(const std::string& folder);

    std::map<std::string, ExtendedJObject> baseTemplates;
    std::map<std::string, engine::Json> randomNames;
    std::map<std::string, std::shared_ptr<SetDescriptor>> sets;

    // The content catalogue's events: every installed voice becomes a voice item.
    void ListenForContentAdded(ContentBase* content);
    void ListenForContentRemoved(const std::string& id);

    void OrganizeItemsByCategory();
    // The records in the order their ids were first stored.
    std::vector<RecordPtr> RecordsInStoredOrder() const;
    // The category's items of the gender and the neutral ones, in category order or sorted.
    std::vector<CCItem*> GetAllItemsInCategoryByGender(const std::string& category, const std::string& gender,
                                                       bool sort) const;

    // Absent before the first organise step.
    std::optional<std::map<std::string, std::vector<RecordPtr>>> sortedItems;
    std::deque<RecordPtr> unloadQueue;
    bool uncacheItems = false;

protected:
    std::string DatabaseName() const override { return "CharacterItemManager"; }

private:
    static engine::Routine UnloadRoutine(CharacterItemManager* self);
    static engine::Routine CreatorDataRoutine(CharacterItemManager* self, std::function<void(const engine::Json&)> callback);
    static engine::Routine ViewDataRoutine(CharacterItemManager* self, std::string category, std::string gender,
                                           std::function<void(const engine::Json&)> callback);
    static engine::Routine ContentReadyRoutine(CharacterItemManager* self, std::function<void(bool)> callback);
    // The bytes of a packed file, or of a file on disk.
    std::optional<std::vector<std::uint8_t>> ReadWhole(const std::string& path, bool packed) const;
    void DrainUnloadQueue(bool editorMode);
    // Releases the content of an item that leaves the catalogue.
    static void Release(CCItem& item);

    // The icon requests' own view of the records, kept beside AvailableContent on the main thread.
    void IndexIcons(const std::string& id, RecordPtr record);

    bool unloadRoutineStarted_ = false;
    // Ids in the order they were first stored, which the category lists and the store list keep.
    std::vector<std::string> storedOrder_;
    // Removed from the catalogue while held: kept loaded until the holders have let go, oldest first.
    std::multimap<std::string, RecordPtr> removedInUse_;
    std::mutex iconsLock_;
    std::map<std::string, std::shared_ptr<const CCItem>> icons_;
};

} // namespace qv
