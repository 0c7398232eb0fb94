#pragma once
// The content database a download installs into: the content catalogue or the creator item
// catalogue. Both hold records derived from ContentBase, which is all a download asks of them.
#include "content/ContentTypes.h"
#include "host/startup/IContentManager.h"

#include <string>

namespace qv {

class CCItem;

class DownloadDatabase {
public:
    DownloadDatabase() = default;
    DownloadDatabase(IContentManager<ContentBase>* content) : content_(content) {}
    DownloadDatabase(IContentManager<CCItem>* items) : items_(items) {}

    bool IsSet() const { return content_ != nullptr || items_ != nullptr; }
    IContentManager<ContentBase>* Content() const { return content_; }
    IContentManager<CCItem>* Items() const { return items_; }

    // Null when not set or not stored.
    ContentBase* GetContentData(const std::string& id) const;
    // NotInstalled when not set.
    ContentState RequestContentStatus(const std::string& id) const;

private:
    IContentManager<ContentBase>* content_ = nullptr;
    IContentManager<CCItem>* items_ = nullptr;
};

} // namespace qv
