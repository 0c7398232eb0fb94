/*
 * Forwards a download's lookups to the catalogue the object was built with, content or creator
 * items, and answers null or NotInstalled when neither is set, so callers need no check first.
 */
#include "platform/download/DownloadDatabase.h"

#include "characters/items/CCItem.h"
#include "content/ContentBase.h"

namespace qv {

ContentBase* DownloadDatabase::GetContentData(const std::string& id) const {
    if (content_) return content_->GetContentData(id);
    if (items_) return items_->GetContentData(id);
    return nullptr;
}

ContentState DownloadDatabase::RequestContentStatus(const std::string& id) const {
    if (content_) return content_->RequestContentStatus(id);
    if (items_) return items_->RequestContentStatus(id);
    return ContentState::NotInstalled;
}

} // namespace qv
