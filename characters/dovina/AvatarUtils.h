#pragma once
// Helpers for the platform's avatars: the table from the platform model's body bone names to the
// human bones, and a humanoid description made from a transform tree by that table.
#include "engine/Avatar.h"

#include <map>
#include <string>

namespace engine {
class Transform;
}

namespace qv {

class AvatarUtils {
public:
    // 52 entries; the platform model spells its right leg bones "Reg".
    static const std::map<std::string, std::string>& HumanSkeletonNames();
    // One skeleton bone per transform under the root (the root included), one human bone per
    // transform the table names; arm and leg stretch 0.05, all twists 0.5, no feet spacing or
    // translation freedom.
    static engine::HumanDescription CreateHumanDescription(engine::Transform& root);
};

} // namespace qv
