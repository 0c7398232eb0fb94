#include "manuscript/controller/ManuscriptController.h"

namespace qv {

void ManuscriptController::OnReadyForBindings(std::int64_t, const std::string&, bool) {}

} // namespace qv
