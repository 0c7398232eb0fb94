#pragma once
// A fixed table with one slot per property flag, all slots empty at creation.
#include "avatarclient/metadata/DovinaPropertyFlag.h"

#include <array>
#include <optional>

namespace qv {

template <class T>
class DovinaPropertyFlagMap {
public:
    std::optional<T>& operator[](DovinaPropertyFlag flag) { return slots_.at(ToIndex(flag)); }
    const std::optional<T>& operator[](DovinaPropertyFlag flag) const { return slots_.at(ToIndex(flag)); }

    bool TryGetValue(DovinaPropertyFlag flag, T& value) const {
        if (ToIndex(flag) >= slots_.size()) return false;
        const auto& slot = slots_[ToIndex(flag)];
        if (!slot) return false;
        value = *slot;
        return true;
    }

private:
    std::array<std::optional<T>, kDovinaPropertyFlagCount> slots_{};
};

} // namespace qv
