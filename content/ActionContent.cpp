/*
 * Builds the record of an animation action and renders it as JSON for listings; an empty text or
 * id is passed through unchecked.
 */
#include "content/ActionContent.h"

namespace qv {

ActionContent::ActionContent(std::string id, std::string name, std::string text) {
    ID = std::move(id);
    Name = std::move(name);
    DisplayName = std::move(text);
    Type = ResourceType::Action;
}

engine::Json ActionContent::GetJsonRepresentation() const {
    if (!Validate()) return nullptr;
    return {{"id", ID}, {"name", Name}, {"text", DisplayName}, {"type", "action"}};
}

} // namespace qv
