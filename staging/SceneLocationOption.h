#pragma once
// A location of a scene offered as a camera choice.
#include "staging/ILocationContent.h"

#include <memory>

namespace qv {

class LocationContent;

class SceneLocationOption : public ILocationContent {
public:
    explicit SceneLocationOption(std::shared_ptr<const LocationContent> location);

    const std::string& ID() const override;
    const std::string& Name() const override;
    qv::LocationDescription LocationBehaviour() const override;

private:
    std::shared_ptr<const LocationContent> location;
};

} // namespace qv
