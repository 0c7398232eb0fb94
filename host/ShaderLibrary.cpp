/*
 * Builds one pack per fixed name; GetShader hands out raw pointers that the library still owns.
 */
#include "host/ShaderLibrary.h"

namespace qv {

ShaderLibrary::ShaderLibrary() {
    for (const char* name : {"PreviewBlit", "BlackAndWhite", "Sepia"}) {
        packs_.emplace(name, std::make_unique<ShaderPack>(name));
    }
}

ShaderPack* ShaderLibrary::GetShader(const std::string& name) const {
    auto it = packs_.find(name);
    return it == packs_.end() ? nullptr : it->second.get();
}

} // namespace qv
