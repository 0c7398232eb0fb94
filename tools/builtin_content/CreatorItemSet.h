#pragma once
// The creator items the program ships: two hair styles, three tops, two bottoms, shoes, two heads
// with skin tones, eyes, eyebrows and lips, an accessory and its empty choice, the preset
// animations, the base templates of both genders and of the random character, and the random
// names, laid out under the packed folders the creator catalogue reads.
#include "tools/builtin_content/BuiltinContent.h"

#include <vector>

namespace qv::tools {

class CreatorItemSet {
public:
    // The item ids, by category.
    static const std::vector<std::string>& ItemIds();
    // The files, in a fixed order; the same bytes on every call.
    static std::vector<BuiltinFile> Files();
};

} // namespace qv::tools
