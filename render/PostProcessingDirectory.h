#pragma once
// The catalogue of named post-processing volumes, a data asset: {"namedVolumes": [{"Name",
// "Volume"}]}.
#include "render/NamedPostProcessVolume.h"

#include "engine/Json.h"

#include <optional>
#include <string_view>
#include <vector>

namespace qv {

class PostProcessingDirectory {
public:
    // Entries without a text name or an object volume are logged and left out.
    static PostProcessingDirectory FromJson(const engine::Json& asset);

    const std::vector<NamedPostProcessVolume>& NamedVolumes() const { return namedVolumes; }
    void SetNamedVolumes(std::vector<NamedPostProcessVolume> volumes) { namedVolumes = std::move(volumes); }
    // The first entry of exactly that name (case-sensitive), or null.
    const engine::Json* GetVolume(std::string_view name) const;

private:
    std::vector<NamedPostProcessVolume> namedVolumes;
};

} // namespace qv
