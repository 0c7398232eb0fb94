#pragma once
// Holds the application event hub once start-up has published it; empty before.
#include "host/events/IApplicationEvent.h"

namespace qv {

class ApplicationEventServiceProvider {
public:
    static IApplicationEvent* ApplicationEventService();
    // Providing again replaces it; nullptr empties it.
    static void ProvideApplicationEventService(IApplicationEvent* hub);
};

} // namespace qv
