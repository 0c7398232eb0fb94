#pragma once
// The preview's results by id: stills of frame grabs and finished films, kept until their users
// delete them. One instance, published through CaptureRenderingService. Main thread only.
#include "render/FileContainer.h"

#include "host/resources/ICaptureFileSource.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qv {

class RenderCaptureStorage : public ICaptureFileSource {
public:
    // A second container under an id already stored is refused (logged); the first one stays.
    void Stash(const std::string& id, std::shared_ptr<FileContainer> container);
    // Null when nothing is stored under the id; the entry stays.
    std::shared_ptr<FileContainer> RetrieveStash(const std::string& id) const;
    // Deletes the container's file and forgets the entry; null (and nothing deleted) for an id
    // that is not stored.
    std::shared_ptr<FileContainer> DeleteStash(const std::string& id);
    // A still the page loads once: stashed like Stash, deleted as soon as the page has received
    // it. Of the stills nobody came for, only the newest MAX_UNDELIVERED are kept.
    void StashUntilDelivered(const std::string& id, std::shared_ptr<FileContainer> container);

    // Forgets the entry and leaves its file; false for an id that is not stored.
    bool Forget(const std::string& id);

    std::optional<std::string> StashedCaptureFile(const std::string& stashId) override;
    void CaptureDelivered(const std::string& stashId) override;

    std::size_t Count() const { return stashedItems.size(); }

    static constexpr std::size_t MAX_UNDELIVERED = 16;

private:
    std::map<std::string, std::shared_ptr<FileContainer>> stashedItems;
    // Oldest first.
    std::deque<std::string> releasedOnDelivery;
};

} // namespace qv
