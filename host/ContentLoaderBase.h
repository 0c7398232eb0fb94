#pragma once
// What start-up and the locators need of a content database (the content catalogue and the
// creator item catalogue are both one). The content subsystem's loader implements it.
#include <functional>

namespace qv {

class ContentBase;

class ContentLoaderBase {
public:
    using ContentHandler = std::function<void(ContentBase* content)>;

    virtual ~ContentLoaderBase() = default;

    // Set while a database update loads content.
    virtual bool IsLoadingContent() const = 0;
    virtual void RegisterContentAddedEvent(ContentHandler handler) = 0;
    virtual void RegisterContentRemovedEvent(ContentHandler handler) = 0;
    virtual void ApplicationBecameActive() = 0;
    virtual void ApplicationResignedActive() = 0;
    virtual void ApplicationTerminated() = 0;
};

} // namespace qv
