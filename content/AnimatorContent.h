#pragma once
// An animator controller shipped as an asset archive; its live instance holds the loaded controller.
#include "content/ContentBase.h"

namespace qv {

class AnimatorContent : public ContentBase {
public:
    AnimatorContent(std::string id, FileHandlePtr file, ContentLocation loadLocation);

    bool Validate() const override { return true; }
    engine::Json GetJsonRepresentation() const override { return {{"id", ID}}; }
    ResourceType GetContentType() const override { return ResourceType::Animator; }
    // A downloaded stored animator gives way; a built-in one stays.
    VersionResult CompareVersions(const ContentBase& incoming) const override;
    // Logs only: the file stays.
    void DeleteBundle() override;
    // Loads the archive over frames (abandoned when the manuscript goes inactive or away) and
    // builds the controller from the archive's first asset, a controller JSON.
    engine::Routine CreateContentInstance(ManuscriptLoadState* manuscriptLoadState, InstanceCallback callback) override;
};

} // namespace qv
