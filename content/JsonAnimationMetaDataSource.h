#pragma once
// The stored lists of the animation metadata database, read from the JSON object the animation
// metadata archive carries: one array per list name, each item an object of MetaInfoItem fields.
#include "animation/IAnimationMetaDataSource.h"
#include "engine/Json.h"

namespace qv {

class JsonAnimationMetaDataSource : public IAnimationMetaDataSource {
public:
    // A list longer than this is cut there: the database is a few hundred items.
    static constexpr std::size_t kMaxItems = 100000;

    explicit JsonAnimationMetaDataSource(engine::Json lists) : lists_(std::move(lists)) {}

    // Items that are not objects are skipped; ids are lower-cased.
    std::vector<MetaInfoItem> ReadList(std::string_view listName) const override;

private:
    engine::Json lists_;
};

} // namespace qv
