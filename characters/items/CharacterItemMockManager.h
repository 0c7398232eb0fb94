#pragma once
// A creator item catalogue fed from two built-in text resources instead of item files, for trying
// the creator page without content: it says it is ready, loads nothing and answers every icon
// with one of two SVG texts. Nothing in the program makes one. Main thread only.
#include "characters/items/CCItem.h"
#include "content/ContentLoaderBase.h"
#include "engine/Json.h"
#include "host/resources/ICreatorIconSource.h"

#include <functional>
#include <optional>
#include <string>

namespace qv {

class CharacterItemMockManager : public ContentLoaderBase<CCItem>, public ICreatorIconSource {
public:
    static constexpr const char* kItemsResource = "CharacterCreator/mockItems";
    static constexpr const char* kIconsResource = "CharacterCreator/mockSVGs";
    static constexpr int kWaitFrames = 10;

    // Reads both resources when they are there.
    void Awake() override;

    bool DatabaseReady() const override { return true; }
    void UpdateDatabase(UpdatePtr) override {}
    void ContentLoadComplete() override {}
    bool VersionControlBundle(const std::string&, RecordPtr, ContentLoadType) override { return false; }

    void LoadItem(const std::string&, const std::function<void(CCItem*)>& callback) {
        if (callback) callback(nullptr);
    }
    void LoadVoice(const std::string&, const std::string&, const std::function<void(CCItem*)>& callback) {
        if (callback) callback(nullptr);
    }
    // The "main" or the "variation" text of the icon resource's "svgs", whatever the item.
    std::optional<std::string> LoadSVG(const std::string& itemId, const std::string& layerId, bool variationIcon) override;
    // Calls back true kWaitFrames frames later.
    void ContentReady(std::function<void(bool ready)> callback);
    // The item resource (an empty object without one), kWaitFrames frames later.
    void WaitForItems(std::function<void(const engine::Json&)> callback);

    const engine::Json& Items() const { return items_; }

protected:
    std::string DatabaseName() const override { return "CharacterItemMockManager"; }

private:
    static engine::Routine AfterFrames(std::function<void()> then);

    engine::Json items_ = engine::Json::object();
    engine::Json icons_ = engine::Json::object();
};

} // namespace qv
