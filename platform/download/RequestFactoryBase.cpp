/*
 * Turns a product id and an address into the path a download is saved to, or throws.
 * CalculateDestinationPath checks both, picks folder and file name by content type, confirms that
 * the result lies below that folder, and only then creates a missing subfolder. PathOf counts on
 * an address that CheckDownloadSource has accepted, which is why ExtensionOf calls that check
 * first.
 */
#include "platform/download/RequestFactoryBase.h"

#include "characters/data/CharacterSaveLoadHelp.h"
#include "engine/Log.h"
#include "host/files/FilePaths.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <stdexcept>

namespace qv {

namespace fs = std::filesystem;

namespace {

// What the catalogues load, and the page's script.
constexpr std::array<const char*, 8> kExtensions = {".qcf", ".content", ".zip", ".voicemeta", ".mp4", ".animator",
                                                    ".controller", ".js"};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Only text is lowered, so prefix has to be given in lower case.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == prefix;
}

// The path part of an http or https address (already checked), without query and fragment.
std::string PathOf(const std::string& address) {
    // Skipping the three characters of "://" makes the next slash the start of the path:
    // "host/a/b.zip?x=1" after the scheme gives "/a/b.zip".
    const std::size_t scheme = address.find("://");
    const std::size_t slash = address.find('/', scheme + 3);
    if (slash == std::string::npos) return "/";
    const std::size_t end = address.find_first_of("?#", slash);
    return address.substr(slash, end == std::string::npos ? std::string::npos : end - slash);
}

// The joined path must stay inside folder, links and all.
void CheckInside(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    // weakly_canonical resolves links in the part that exists and normalises the rest, so the path
    // of a file not yet downloaded can be checked.
    const fs::path base = fs::weakly_canonical(folder, ec);
    const fs::path full = fs::weakly_canonical(path, ec);
    if (ec) throw std::invalid_argument("cannot resolve " + path.string());
    // Whole path components are compared, not text, so "/data/items2" does not count as inside
    // "/data/items". An empty last component, left by a trailing slash, ends the walk.
    auto b = base.begin();
    auto f = full.begin();
    for (; b != base.end() && !b->empty(); ++b, ++f) {
        if (f == full.end() || *f != *b) throw std::invalid_argument(path.string() + " leaves " + folder.string());
    }
    if (f == full.end()) throw std::invalid_argument(path.string() + " is the folder itself");
}

// The folder getters end with "/".
fs::path Folder(const std::string& path) {
    // With a trailing slash the folder would have an empty last component and differ from the
    // parent_path of a file directly in it. A lone "/" is kept.
    std::string text = path;
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return fs::path(text);
}

} // namespace

void RequestFactoryBase::CheckProductId(const std::string& id) {
    if (id.empty()) throw std::invalid_argument("the product id is empty");
    if (id.size() > MAX_ID_LENGTH) throw std::invalid_argument("the product id is too long");
    if (id.front() == '.') throw std::invalid_argument("the product id begins with \".\"");
    if (id.find("..") != std::string::npos) throw std::invalid_argument("the product id holds \"..\"");
    // Unsigned, since in a signed char the bytes above 0x7f would be negative and count as below
    // 0x20; this way UTF-8 ids pass.
    for (const unsigned char c : id) {
        if (c == '/' || c == '\\') throw std::invalid_argument("the product id holds a path separator");
        if (c < 0x20 || c == 0x7f) throw std::invalid_argument("the product id holds a control character");
    }
}

void RequestFactoryBase::CheckDownloadSource(const std::string& source) {
    if (source.empty()) throw std::invalid_argument("the download address is empty");
    if (source.size() > MAX_URL_LENGTH) throw std::invalid_argument("the download address is too long");
    for (const unsigned char c : source) {
        if (c <= 0x20 || c == 0x7f) throw std::invalid_argument("the download address holds a blank or control character");
    }
    std::size_t rest = 0;
    if (StartsWithNoCase(source, "http://")) {
        rest = 7;
    } else if (StartsWithNoCase(source, "https://")) {
        rest = 8;
    } else {
        throw std::invalid_argument("only http and https addresses are downloaded: " + source);
    }
    const std::size_t hostEnd = source.find_first_of("/?#", rest);
    const std::string authority = source.substr(rest, hostEnd == std::string::npos ? std::string::npos : hostEnd - rest);
    if (authority.empty() || authority.find('@') != std::string::npos) {
        throw std::invalid_argument("the download address has no plain host: " + source);
    }
}

std::string RequestFactoryBase::ExtensionOf(const std::string& source) {
    CheckDownloadSource(source);
    const std::string path = PathOf(source);
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    // A name without a dot is accepted and gets no extension, but "file." yields ".", which is not
    // in the list and throws. "a.tar.ZIP" gives ".zip".
    if (dot == std::string::npos) return "";
    const std::string extension = Lower(name.substr(dot));
    for (const char* known : kExtensions) {
        if (extension == known) return extension;
    }
    throw std::invalid_argument("the download address names a file of an unknown kind: " + name);
}

std::string RequestFactoryBase::StagedUIFolder() {
    return (fs::path(FilePaths::PersistentDataPath()) / "UserInterfaceStaging").string();
}

std::string RequestFactoryBase::StagedUIPath(const std::string& productID) {
    CheckProductId(productID);
    return (fs::path(StagedUIFolder()) / (productID + ".staged")).string();
}

std::string RequestFactoryBase::GetContentCategory(const std::string& name) {
    // Without a dot, find returns npos and the whole id is compared: "music.theme" and "music"
    // both give "music", "musical.theme" gives "content".
    const std::string first = name.substr(0, name.find('.'));
    const std::string category = first == "music" || first == "sound" || first == "voice" ? first : "content";
    engine::Log::Info("Category: " + category);
    return category;
}

std::string RequestFactoryBase::CalculateDestinationPath(const std::string& productID, const std::string& downloadSource,
                                                         std::uint32_t checksum, ContentDownloadType contentType) {
    // Returned before the checks, so an unknown type does not throw, whatever the id.
    if (contentType == ContentDownloadType::UnknownType) return "";
    CheckProductId(productID);
    const std::string ext = ExtensionOf(downloadSource);
    const std::string crc = std::to_string(checksum);
    fs::path folder;
    fs::path destination;
    switch (contentType) {
    // A voice goes straight into the voices folder as id plus extension. Other content gets a
    // category subfolder and the checksum in its name: "music.theme" with checksum 123 and ".zip"
    // becomes "music/music.theme.123.zip", so files with different checksums do not overwrite each
    // other.
    case ContentDownloadType::ContentDownload: {
        const std::string category = GetContentCategory(productID);
        if (category == "voice") {
            folder = Folder(FilePaths::LocalVoicesPath());
            destination = folder / (productID + ext);
        } else {
            folder = Folder(FilePaths::LocalContentPath());
            destination = folder / category / (productID + "." + crc + ext);
        }
        break;
    }
    case ContentDownloadType::VoiceDownload:
        folder = Folder(FilePaths::LocalVoicesPath());
        destination = folder / (productID + ext);
        break;
    case ContentDownloadType::CCDownload:
        folder = Folder(FilePaths::LocalCCItemsPath());
        destination = folder / CharacterSaveLoadHelp::ParseCCItemID(productID).Category / (productID + "." + crc + ext);
        break;
    case ContentDownloadType::LanguageDownload:
        folder = Folder(FilePaths::LocalLanguagesPath());
        destination = folder / (productID + ext);
        break;
    // The id and address have passed the checks but play no part in this path, which is the same
    // for every page script.
    case ContentDownloadType::UIDownload:
        folder = fs::path(FilePaths::PersistentDataPath()) / "UserInterface";
        destination = folder / "build" / "app.js";
        break;
    default: return "";
    }
    // Runs before the directory is made, so a refused path leaves no new folder behind.
    CheckInside(destination, folder);
    if (destination.parent_path() != folder) FilePaths::CreateMissingDirectory(destination.parent_path().string());
    return destination.string();
}

} // namespace qv
