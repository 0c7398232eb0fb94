/*
 * Records an installed language and settles which copy survives when another one arrives.
 */
#include "content/LanguageContent.h"

#include "engine/Log.h"

namespace qv {

LanguageContent::LanguageContent(std::string id, FileHandlePtr file, ContentLocation loadLocation)
    : ContentBase(std::move(file), loadLocation) {
    ID = std::move(id);
    Type = ResourceType::Language;
}

// The incoming record is not looked at: the place the stored one was loaded from decides alone,
// whatever the versions are.
VersionResult LanguageContent::CompareVersions(const ContentBase& /*incoming*/) const {
    return LoadLocation == ContentLocation::BuiltinPath ? VersionResult::DeleteExistingContent
                                                        : VersionResult::KeepExistingContent;
}

void LanguageContent::DeleteBundle() {
    if (FilePath && FilePath->Exists()) engine::Log::Warning("We do not delete language files at the moment!");
}

} // namespace qv
