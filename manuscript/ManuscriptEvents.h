#pragma once
// The library's hub for edit notifications: every subscriber hears of every applied packet.
#include "manuscript/IManuscriptSubscriber.h"

#include "engine/Component.h"

#include <memory>
#include <vector>

namespace qv {

class ManuscriptEvents : public engine::Component {
public:
    void Start() override { Initialize(); }

    // Makes the list when there is none.
    void Initialize();
    // The same subscriber may be added twice; it is then told twice.
    void Subscribe(IManuscriptSubscriber* subscriber);
    // Removes the first occurrence.
    void Unsubscribe(IManuscriptSubscriber* subscriber);
    // In list order, by position over the live list, so a subscriber may unsubscribe itself.
    // Nothing happens while the list was never made.
    void OnPreManuscriptUpdated(Manuscript* manuscript, const UpdatePacketPtr& packet);
    void OnPostManuscriptUpdated(Manuscript* manuscript, const UpdatePacketPtr& packet);

    std::size_t SubscriberCount() const { return subscribers ? subscribers->size() : 0; }

private:
    std::unique_ptr<std::vector<IManuscriptSubscriber*>> subscribers;
};

} // namespace qv
