#pragma once
// What the host and the other subsystems use of a content database (the content catalogue over
// ContentBase, the creator item catalogue over its items). The content subsystem implements it.
#include "engine/Json.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qv {

class ContentBase;
class ContentInstance;
class ManuscriptLoadState;
enum class ContentState : std::int32_t;
template <class T> class DatabaseUpdateObject;

template <class T>
class IContentManager {
public:
    using InstanceCallback = std::function<void(ContentInstance* instance)>;
    using ContentAddedDelegate = std::function<void(T* content)>;
    using ContentRemovedDelegate = std::function<void(const std::string& id)>;

    virtual ~IContentManager() = default;

    // Set while a database update loads content.
    virtual bool IsLoadingContent() const = 0;
    virtual void UpdateDatabase(std::shared_ptr<DatabaseUpdateObject<T>> update) = 0;
    virtual void GetContentAsJSON(const std::string& gender, std::function<void(const engine::Json&)> callback) = 0;
    virtual bool ContainsContent(const std::string& id) const = 0;
    virtual T* GetContentData(const std::string& id) const = 0;
    virtual void UnloadContentInstance(const std::string& id) = 0;
    virtual void RemoveContentData(const std::string& id) = 0;
    virtual bool DatabaseReady() const = 0;
    virtual ContentState RequestContentStatus(const std::string& id) const = 0;
    // The callback is called exactly once, with the shared instance or null.
    virtual void InstantiateContent(ManuscriptLoadState* loadState, const std::string& id, InstanceCallback onComplete) = 0;
    virtual void CheckForLeakedContent() = 0;

    // Start-up wiring.
    virtual void RegisterContentAddedEvent(ContentAddedDelegate handler) = 0;
    virtual void RegisterContentRemovedEvent(ContentRemovedDelegate handler) = 0;
    virtual void ApplicationBecameActive() = 0;
    virtual void ApplicationResignedActive() = 0;
    virtual void ApplicationTerminated() = 0;
};

} // namespace qv
