#pragma once
// The live instances of a content database, one per content id, shared by reference count: adding
// a second holder raises the count, each release lowers it, and at 0 the instance is destroyed
// and forgotten. Main thread only.
#include "content/ContentInstance.h"

#include <map>
#include <memory>
#include <string>

namespace qv {

class ContentInstanceTable {
public:
    // The live instance with one more holder; null when the id has none.
    ContentInstance* Acquire(const std::string& id);
    // Stores a new instance (count as it comes, normally 1); one already stored is destroyed first.
    ContentInstance* Add(const std::string& id, ContentInstancePtr instance);
    // One holder less; at 0 the instance is destroyed and removed. Unknown ids are logged. Never throws:
    // a failing release goes to the crash reporter under `ownerName`.
    void Unload(const std::string& id, const char* ownerName = "ContentInstanceTable");
    // An instance without holders is destroyed and removed; one with holders stays. True when removed.
    bool RemoveUnreferenced(const std::string& id);
    // Logs and destroys every instance, whatever its count, and empties the table.
    void CheckForLeakedContent();
    // Destroys every instance and keeps the entries.
    void DestroyAll();

    ContentInstance* Get(const std::string& id) const;
    template <class T>
    T* Get(const std::string& id) const {
        return dynamic_cast<T*>(Get(id));
    }
    bool Contains(const std::string& id) const { return instances_.count(id) != 0; }
    std::size_t Size() const { return instances_.size(); }

private:
    std::map<std::string, ContentInstancePtr> instances_;
};

} // namespace qv
