#pragma once
// A pool of one kind of item of one size.
#include <memory>
#include <string>
#include <vector>

namespace qv {

template <class T>
class IGFXPool {
public:
    using ItemPtr = std::shared_ptr<T>;
    virtual ~IGFXPool() = default;

    virtual const std::string& ID() const = 0;
    virtual std::vector<ItemPtr>& ItemArray() = 0;
    // A free item, marked in use; a new one when every item is held.
    virtual ItemPtr RequestItem() = 0;
    virtual void ReleaseItem(const ItemPtr& item) = 0;
    // Every item, held or not, is destroyed and the pool left empty.
    virtual void DestroyItems(bool editorMode) = 0;
    // Items from index toSize on are destroyed, held or not.
    virtual void ShrinkPool(std::size_t toSize, bool editorMode) = 0;
};

} // namespace qv
