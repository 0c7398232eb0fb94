/*
 * Wraps another pool and forwards each call to it, keeping no items of its own. Only a request
 * does more: it counts the free items and logs two lines before passing the call on.
 */
#pragma once
// A pool that writes its size and free count to the debug log before each request.
#include "characters/graphics/IGFXPool.h"
#include "engine/Log.h"

#include <algorithm>
#include <typeinfo>

namespace qv {

template <class T>
class GraphicsMemoryPoolDecorator : public IGFXPool<T> {
public:
    using typename IGFXPool<T>::ItemPtr;

    // The pointer is neither checked nor owned, so the wrapped pool must not be null and has to
    // outlive the decorator.
    explicit GraphicsMemoryPoolDecorator(IGFXPool<T>* pool) : decoratedPool(pool) {}

    const std::string& ID() const override { return decoratedPool->ID(); }
    std::vector<ItemPtr>& ItemArray() override { return decoratedPool->ItemArray(); }
    ItemPtr RequestItem() override {
        const auto& items = decoratedPool->ItemArray();
        // Counted before the request, so the item about to be handed out is still among the free
        // ones.
        const auto free = std::count_if(items.begin(), items.end(), [](const ItemPtr& i) { return !i->InUse; });
        const std::string type = typeid(T).name();
        engine::Log::Debug(type + " Pool Size(" + ID() + "): " + std::to_string(items.size()));
        engine::Log::Debug(type + " Free Items(" + ID() + "): " + std::to_string(free));
        return decoratedPool->RequestItem();
    }
    void ReleaseItem(const ItemPtr& item) override { decoratedPool->ReleaseItem(item); }
    void DestroyItems(bool editorMode) override { decoratedPool->DestroyItems(editorMode); }
    void ShrinkPool(std::size_t toSize, bool editorMode) override { decoratedPool->ShrinkPool(toSize, editorMode); }

    IGFXPool<T>* decoratedPool;
};

} // namespace qv
