#pragma once
// One dialogue expression of the animation metadata database, listed to the screens.
#include "content/ContentBase.h"

namespace qv {

class ExpressionContent : public ContentBase {
public:
    ExpressionContent(std::string id, std::string name);

    bool Validate() const override { return true; }
    engine::Json GetJsonRepresentation() const override;
    ResourceType GetContentType() const override { return ResourceType::Expression; }
};

} // namespace qv
