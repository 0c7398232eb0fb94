#pragma once
namespace qv {

enum class NegateAxis : int { None = 0, x = 1, y = 2, z = 3 };

} // namespace qv
