#include "host/startup/ApplicationEventServiceProvider.h"

#include <atomic>

namespace qv {

namespace {
// Native receivers check it from the main thread's drain, but a test may publish from another.
std::atomic<IApplicationEvent*> gHub{nullptr};
}

IApplicationEvent* ApplicationEventServiceProvider::ApplicationEventService() { return gHub.load(); }

void ApplicationEventServiceProvider::ProvideApplicationEventService(IApplicationEvent* hub) { gHub.store(hub); }

} // namespace qv
