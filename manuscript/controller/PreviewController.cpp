#include "manuscript/controller/PreviewController.h"

namespace qv {

void PreviewController::OnReadyForBindings(std::int64_t, const std::string&, bool) {}

} // namespace qv
