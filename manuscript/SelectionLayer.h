#pragma once

namespace qv {

// Front: the selected instruction itself. Behind: an instruction of an earlier index that is
// still running at the selected index.
enum class SelectionLayer { Front = 0, Behind = 1 };

} // namespace qv
