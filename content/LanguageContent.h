#pragma once
// The record of an installed language folder. Languages are never listed and never deleted.
#include "content/ContentBase.h"

namespace qv {

class LanguageContent : public ContentBase {
public:
    LanguageContent(std::string id, FileHandlePtr file, ContentLocation loadLocation);

    bool Validate() const override { return true; }
    engine::Json GetJsonRepresentation() const override { return nullptr; }
    ResourceType GetContentType() const override { return ResourceType::Language; }
    // A stored built-in language gives way to the incoming one; one on storage stays.
    VersionResult CompareVersions(const ContentBase& incoming) const override;
    // Warns and deletes nothing.
    void DeleteBundle() override;
};

} // namespace qv
