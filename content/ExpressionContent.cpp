/*
 * Fills an expression's id, name and type and writes them as the JSON object the screens list.
 */
#include "content/ExpressionContent.h"

namespace qv {

ExpressionContent::ExpressionContent(std::string id, std::string name) {
    ID = std::move(id);
    Name = std::move(name);
    Type = ResourceType::Expression;
}

engine::Json ExpressionContent::GetJsonRepresentation() const {
    if (!Validate()) return nullptr;
    return {{"id", ID}, {"name", Name}, {"type", "expression"}};
}

} // namespace qv
