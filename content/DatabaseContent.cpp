/*
 * Holds the expression and action records of one animation metadata file and writes them as JSON;
 * the catalogue's GetContentAsJSON copies the two lists from there.
 */
#include "content/DatabaseContent.h"

namespace qv {

DatabaseContent::DatabaseContent(std::string id, FileHandlePtr file, ContentLocation loadLocation,
                                 std::vector<std::shared_ptr<ExpressionContent>> expressionList,
                                 std::vector<std::shared_ptr<ActionContent>> actionList)
    : ContentBase(std::move(file), loadLocation), expressions(std::move(expressionList)), actions(std::move(actionList)) {
    ID = std::move(id);
    Type = ResourceType::Database;
}

engine::Json DatabaseContent::GetJsonRepresentation() const {
    auto list = [](const auto& records) {
        engine::Json out = engine::Json::array();
        for (const auto& r : records) {
            // A null pointer becomes a null entry, and null entries are dropped, so the arrays can
            // be shorter than the record lists.
            engine::Json entry = r ? r->GetJsonRepresentation() : engine::Json();
            if (!entry.is_null()) out.push_back(std::move(entry));
        }
        return out;
    };
    // The keys "actions" and "expressions" must match those that GetContentAsJSON looks up.
    return {{"expressions", list(expressions)}, {"actions", list(actions)}, {"type", "database"}};
}

} // namespace qv
