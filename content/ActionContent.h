#pragma once
// One action of the animation metadata database, listed to the screens.
#include "content/ContentBase.h"

namespace qv {

class ActionContent : public ContentBase {
public:
    ActionContent(std::string id, std::string name, std::string text);

    bool Validate() const override { return true; }
    engine::Json GetJsonRepresentation() const override;
    ResourceType GetContentType() const override { return ResourceType::Action; }
};

} // namespace qv
