#pragma once
// File names of saved characters and the parsing of creator item ids.
#include "characters/data/BundleType.h"
#include "characters/data/CCItemID.h"
#include "characters/data/ExtendedJObject.h"
#include "host/files/IFileHandle.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace qv {

class CharacterSaveLoadHelp {
public:
    inline static const std::string CharacterObjectDefix = ".qcd";
    inline static const std::string CharacterThumbnailDefix = ".png";
    inline static const std::string BaseTemplateDefix = ".chardoc";
    // A listed character file whose name matches stays in the library.
    inline static const std::string NewQCDFileNamingConvention = "^[a-zA-Z0-9-]*_";

    static const std::map<std::string, BundleType>& MappedBundleTypes();
    static const std::map<BundleType, std::string>& ReverseMappedBundleTypes();

    // Letters, digits and hyphens of the name; "undefined" when none remain.
    static std::string CleanNameInput(std::string_view input, char replacement = '_');
    // Clean name + "_" + id.
    static std::string BuildBasePath(const ExtendedJObject& characterTemplate);
    static std::string BuildCharacterFilePath(const ExtendedJObject& characterTemplate);
    static std::string BuildCharacterThumbnailPath(const ExtendedJObject& characterTemplate);
    // The "icon" a template gives the page: its thumbnail file under "/characterThumb/".
    static std::string BuildCharacterThumbnailIcon(const ExtendedJObject& characterTemplate);
    static CCItemID ParseCCItemID(std::string_view productID);
    // A ".chardoc" disk file as a template with a new "id"; null otherwise or on a read error.
    static std::shared_ptr<ExtendedJObject> CharacterTemplateFromFile(IFileHandle& file);
};

} // namespace qv
