#pragma once

namespace qv {

// The kinds of queued manuscript requests; the numbers are stable.
enum class UpdatePacketType { Update = 0, Add = 1, Remove = 2, Move = 3, Select = 4, Camera = 5, Export = 6, Import = 7 };

} // namespace qv
