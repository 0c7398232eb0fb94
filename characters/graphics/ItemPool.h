/*
 * Hands out the first item not in use and grows by one when all are held, so its size follows the
 * largest number held at once. Items stay in the vector while held; InUse alone tells who is free.
 * Destroying and shrinking ignore that flag.
 */
#pragma once
// A pool of items of one size and settings; items are made on demand and kept for reuse.
#include "characters/graphics/IGFXPool.h"
#include "characters/graphics/ItemSettings.h"

#include <algorithm>

namespace qv {

template <class T>
class ItemPool : public IGFXPool<T> {
public:
    using typename IGFXPool<T>::ItemPtr;

    ItemPool(std::string id, int initialPoolSize, int width, int height, ItemSettings itemSettings)
        : mWidth(width), mHeight(height), settings(itemSettings), id_(std::move(id)) {
        for (int i = 0; i < initialPoolSize; ++i) Construct(width, height, itemSettings);
    }

    const std::string& ID() const override { return id_; }
    std::vector<ItemPtr>& ItemArray() override { return itemArray; }

    // Adds an item that is still free; RequestItem marks it afterwards. The settings used are the
    // pool's own, not the argument.
    ItemPtr Construct(int width, int height, ItemSettings) {
        auto item = std::make_shared<T>();
        item->ConstructInstance(width, height, settings);
        itemArray.push_back(item);
        return item;
    }

    ItemPtr RequestItem() override {
        for (const ItemPtr& item : itemArray) {
            if (!item->InUse) {
                item->InUse = true;
                return item;
            }
        }
        ItemPtr item = Construct(mWidth, mHeight, settings);
        item->InUse = true;
        return item;
    }

    // Membership is decided by ID, and an item the pool does not know keeps its flag.
    void ReleaseItem(const ItemPtr& item) override {
        if (!item) return;
        const bool known = std::any_of(itemArray.begin(), itemArray.end(), [&](const ItemPtr& i) { return i->ID == item->ID; });
        if (known) item->InUse = false;
    }

    void DestroyItems(bool editorMode) override {
        for (const ItemPtr& item : itemArray) item->Destroy(editorMode);
        itemArray.clear();
    }

    void ShrinkPool(std::size_t toSize, bool editorMode) override {
        if (itemArray.size() <= toSize) return;
        // Destroy comes before the resize because a holder's shared pointer keeps the wrapper
        // alive; dropping the pool's pointer alone would not free the payload.
        for (std::size_t i = toSize; i < itemArray.size(); ++i) itemArray[i]->Destroy(editorMode);
        itemArray.resize(toSize);
    }

    int mWidth;
    int mHeight;
    ItemSettings settings;
    std::vector<ItemPtr> itemArray;

private:
    std::string id_;
};

} // namespace qv
