/*
 * Declares the catalogue record that groups expression and action records under a single id.
 */
#pragma once
// The animation metadata file with its action and expression records.
#include "content/ActionContent.h"
#include "content/ExpressionContent.h"

#include <memory>
#include <vector>

namespace qv {

class DatabaseContent : public ContentBase {
public:
    DatabaseContent(std::string id, FileHandlePtr file, ContentLocation loadLocation,
                    std::vector<std::shared_ptr<ExpressionContent>> expressions,
                    std::vector<std::shared_ptr<ActionContent>> actions);

    // Ownership is shared, so a record can outlive this object. Null entries are tolerated by
    // GetJsonRepresentation.
    std::vector<std::shared_ptr<ExpressionContent>> expressions;
    std::vector<std::shared_ptr<ActionContent>> actions;

    // Valid even with empty lists, so VersionControlBundle's early refusal does not apply when
    // such a record arrives.
    bool Validate() const override { return true; }
    engine::Json GetJsonRepresentation() const override;
    ResourceType GetContentType() const override { return ResourceType::Database; }
};

} // namespace qv
