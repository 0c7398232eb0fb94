#include "host/resources/ThumbnailAssetProcessor.h"

namespace qv {

namespace {

std::optional<std::string> BytesOf(const FileHandlePtr& file) {
    if (!file || !file->Exists()) return std::nullopt;
    return file->GetText();
}

// Manuscript ids are GUIDs, or the dotted names of the built-in templates ("template.welcome"):
// safe id words joined by single dots.
bool IsManuscriptId(const std::string& id) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = id.find('.', start);
        if (!IsSafeResourceId(std::string_view(id).substr(start, dot == std::string::npos ? std::string::npos : dot - start))) return false;
        if (dot == std::string::npos) return true;
        start = dot + 1;
    }
}

} // namespace

ThumbnailAssetProcessor::ThumbnailAssetProcessor(ManuscriptLibrary manuscripts, CharacterLibrary characters)
    : ResourceProcessorBase("ThumbnailAssetProcessor", CACHE_TIME),
      manuscripts_(std::move(manuscripts)),
      characters_(std::move(characters)) {}

void ThumbnailAssetProcessor::ProcessResponses() {
    IManuscriptThumbnailLibrary* manuscripts = manuscripts_ ? manuscripts_() : nullptr;
    ICharacterThumbnailLibrary* characters = characters_ ? characters_() : nullptr;
    if ((manuscripts && manuscripts->IsListingManuscripts()) || (characters && characters->IsListingCharacters())) return;
    ResourceProcessorBase::ProcessResponses();
}

bool ThumbnailAssetProcessor::Process(IWrappedResourceResponse& response) {
    const std::string url = response.SourceURL();
    if (url.empty()) return false;
    const std::optional<ResourceAddress> address = ResourceAddress::Parse(url);
    if (!address || !address->IsOwnPage()) return false;
    const std::optional<std::string> path = UnescapeAddressPart(address->path);
    if (!path) return false;

    const auto slash = path->find_last_of('/');
    if (slash == std::string::npos) return false;
    const std::string fileName = path->substr(slash + 1);
    const std::string directory = path->substr(0, slash);
    const std::string folder = directory.substr(directory.find_last_of('/') == std::string::npos ? 0 : directory.find_last_of('/') + 1);
    const std::string name = IFileHandle::WithoutExtension(fileName);

    std::optional<std::string> bytes;
    if (folder == "manuscriptThumb") {
        if (!IsManuscriptId(name)) return false;
        IManuscriptThumbnailLibrary* library = manuscripts_ ? manuscripts_() : nullptr;
        if (!library) return false;
        bytes = BytesOf(library->GetManuscriptThumbnail(name));
    } else if (folder == "characterThumb") {
        const auto underscore = name.find_last_of('_');
        const std::string id = underscore == std::string::npos ? name : name.substr(underscore + 1);
        if (!IsSafeResourceId(id)) return false;
        ICharacterThumbnailLibrary* library = characters_ ? characters_() : nullptr;
        if (!library) return false;
        bytes = BytesOf(library->GetCharacterThumbnail(id));
    } else {
        return false;
    }
    response.SetMimeType("image/png");
    return SendDataToWebKit(bytes, response);
}

} // namespace qv
