/*
 * Keeps subscribers as plain, unowned pointers in one list, which adding and removing create on
 * demand and the two notifying calls walk. A subscriber must therefore be taken out before it is
 * destroyed.
 */
#include "manuscript/ManuscriptEvents.h"

#include <algorithm>

namespace qv {

void ManuscriptEvents::Initialize() {
    if (!subscribers) subscribers = std::make_unique<std::vector<IManuscriptSubscriber*>>();
}

void ManuscriptEvents::Subscribe(IManuscriptSubscriber* subscriber) {
    Initialize();
    subscribers->push_back(subscriber);
}

void ManuscriptEvents::Unsubscribe(IManuscriptSubscriber* subscriber) {
    Initialize();
    auto it = std::find(subscribers->begin(), subscribers->end(), subscriber);
    // A subscriber that is not in the list is ignored.
    if (it != subscribers->end()) subscribers->erase(it);
}

void ManuscriptEvents::OnPreManuscriptUpdated(Manuscript* manuscript, const UpdatePacketPtr& packet) {
    if (!subscribers) return;
    // The size is read anew at each step, so a Subscribe made during the walk is valid and the
    // newcomer is told in the same round.
    for (std::size_t i = 0; i < subscribers->size(); ++i) {
        if (IManuscriptSubscriber* s = (*subscribers)[i]) s->OnPreManuscriptUpdated(manuscript, packet);
    }
}

void ManuscriptEvents::OnPostManuscriptUpdated(Manuscript* manuscript, const UpdatePacketPtr& packet) {
    if (!subscribers) return;
    for (std::size_t i = 0; i < subscribers->size(); ++i) {
        if (IManuscriptSubscriber* s = (*subscribers)[i]) s->OnPostManuscriptUpdated(manuscript, packet);
    }
}

} // namespace qv
