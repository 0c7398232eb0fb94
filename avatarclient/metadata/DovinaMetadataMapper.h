#pragma once
// The metadata's JSON document: exactly the mapped fields, read onto a newly constructed metadata
// (keys a document leaves out keep its values) and written in field order. Documents from outside
// are bounded in size, depth, text length and item count; a wrong type refuses the whole document.
#include <memory>
#include <string>
#include <string_view>

namespace qv {

class DovinaMetadata;

class DovinaMetadataMapper {
public:
    // nullptr with the reason in error when the text is no metadata document.
    static std::unique_ptr<DovinaMetadata> FromJson(std::string_view json, std::string& error);
    static std::string ToJson(const DovinaMetadata& metadata);
};

} // namespace qv
