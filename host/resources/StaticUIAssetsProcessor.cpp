/*
 * Chooses the folder the page is served from, keeps a persistent copy of it current, and answers
 * requests with files found inside that folder. The constructor picks the packaged folder or
 * packed assets, then ValidatePersistentUI checks, discards or fills the copy before any request
 * can be processed. For each request, Process resolves the address through GetUIAssetPath and
 * reads the bytes from disk or from the packed assets. uiResourcesFolder and useInternalPath must
 * change together, since they decide how a path is looked up and how it is read.
 */
#include "host/resources/StaticUIAssetsProcessor.h"

#include "host/files/FilePaths.h"
#include "host/files/IFileHandle.h"
#include "host/files/InternalFileHandle.h"
#include "host/files/InternalFileStream.h"
#include "host/platform/QuorvaneBuildSettings.h"
#include "host/files/UIFileMarker.h"

#include "engine/AtomicFileWriter.h"
#include "engine/Log.h"
#include "engine/Resources.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <vector>

namespace qv {

namespace fs = std::filesystem;

namespace {

std::shared_ptr<const CachedAssetsPath> ReadUIIndex() {
    std::error_code ec;
    const fs::path file = fs::path(InternalFileHandle::PackedAssetsRoot()) / StaticUIAssetsProcessor::UI_INDEX_FILE;
    // A missing index is passed over silently and an unreadable one is logged. Both end in the
    // placeholder node below, so the lookups have an object to call.
    if (fs::is_regular_file(file, ec)) {
        try {
            return CachedAssetsPath::RebuildFromFile(StaticUIAssetsProcessor::UI_INDEX_FILE);
        } catch (const std::exception& e) {
            engine::Log::Error("Unable to read " + StaticUIAssetsProcessor::UI_INDEX_FILE + ": " + e.what());
        }
    }
    return std::make_shared<const CachedAssetsPath>("", true);
}

BuildSetting ActiveBuildSetting() {
    if (auto settings = QuorvaneBuildSettings::Load()) {
        // The setting is returned by value, so the caller does not depend on the lifetime of the
        // loaded settings.
        if (const BuildSetting* active = settings->GetActiveBuildSetting()) return *active;
    }
    return QuorvaneBuildSettings::ConstructDefaultBuildSetting();
}

bool IsPlayer(RuntimePlatform platform) {
    return platform == RuntimePlatform::WindowsPlayer || platform == RuntimePlatform::OSXPlayer ||
           platform == RuntimePlatform::IPhonePlayer;
}

// Both paths canonical.
bool IsInside(const fs::path& base, const fs::path& candidate) {
    // The comparison goes by whole path components, so base "/data/ui" contains
    // "/data/ui/build/app.js" but not "/data/ui2/app.js", which a plain string prefix test would
    // accept. A candidate shorter than the base stops before b reaches the end and is refused.
    const auto [b, c] = std::mismatch(base.begin(), base.end(), candidate.begin(), candidate.end());
    return b == base.end();
}

// Written beside the target and renamed over it: an interrupted copy leaves no partial file, so
// the next start copies the file again.
void WriteReplacing(const fs::path& target, const std::string& bytes) {
    std::string error;
    if (!engine::AtomicFileWriter::WriteFile(
            target, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), &error, ".part")) {
        throw IOException("Unable to write " + target.string() + ": " + error);
    }
}

// Reads the whole source before touching the target. Each failure throws, which ends the entire
// copy and is caught in ValidatePersistentUI.
void CopyReplacing(const fs::path& source, const fs::path& target) {
    std::ifstream in(source, std::ios::binary);
    if (!in) throw IOException("Unable to read " + source.string());
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw IOException("Unable to read " + source.string());
    WriteReplacing(target, bytes);
}

// base: the canonical packaged folder. A link is copied only when it stays inside it, as the
// server would refuse to serve it otherwise.
void CopyMissing(const fs::path& base, const fs::path& source, const fs::path& target) {
    // Files already in the target are left alone and not compared with the source. Replacing
    // outdated files therefore relies on ValidatePersistentUI having removed the old folder first.
    if (!fs::exists(target)) fs::create_directories(target);
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
        const fs::path to = target / entry.path().filename();
        if (entry.is_directory()) {
            // is_directory follows links, so a linked folder arrives here and needs this separate
            // test.
            if (entry.is_symlink()) continue;  // a linked folder could loop
            CopyMissing(base, entry.path(), to);
        } else if (entry.is_regular_file() && !fs::exists(to)) {
            if (entry.is_symlink() && !IsInside(base, fs::canonical(entry.path()))) {
                engine::Log::Warning("Skipped page file link leaving the page folder: " + entry.path().string());
                continue;
            }
            CopyReplacing(entry.path(), to);
        }
    }
}

} // namespace

StaticUIAssetsProcessor::StaticUIAssetsProcessor() : StaticUIAssetsProcessor(Settings{}) {}

StaticUIAssetsProcessor::StaticUIAssetsProcessor(Settings settings) : ResourceProcessorBase("StaticUIAssetsProcessor", 0) {
    // Set before the folder is chosen, because the Android branch looks its folder up in this
    // index.
    cachedPaths = settings.cachedPaths ? settings.cachedPaths : ReadUIIndex();
    buildSetting_ = settings.buildSetting ? *settings.buildSetting : ActiveBuildSetting();
    useInternalPath = false;

    bool found = false;
    if (settings.platform == RuntimePlatform::Android) {
        useInternalPath = true;
        uiResourcesFolder = settings.packagedFolder.empty() ? UI_FOLDER : settings.packagedFolder;
        // Packed assets are not a folder on disk, so the index answers whether the page folder
        // exists.
        found = cachedPaths->FindAssetPath(uiResourcesFolder) != nullptr;
    } else {
        if (!settings.packagedFolder.empty()) {
            uiResourcesFolder = settings.packagedFolder;
        } else {
            fs::path dataPath =
                settings.applicationDataPath.empty() ? engine::Resources::Root() : fs::path(settings.applicationDataPath);
            dataPath = dataPath.lexically_normal();
            // A trailing slash leaves an empty last component, and parent_path would then remove
            // only the slash. "/opt/app/data/" first becomes "/opt/app/data", so the parent_path
            // used for non-player platforms gives "/opt/app".
            if (dataPath.filename().empty()) dataPath = dataPath.parent_path();
            // The Linux program runs from its build tree, as the editors do.
            uiResourcesFolder = IsPlayer(settings.platform) ? (dataPath / UI_FOLDER).string()
                                                            : (dataPath.parent_path() / buildSetting_.UserInterfaceFiles).string();
        }
        // The error_code overload reports a missing or unreadable folder as false instead of
        // throwing out of the constructor.
        std::error_code ec;
        found = fs::is_directory(uiResourcesFolder, ec);
    }
    if (!found) {
        engine::Log::Error("Unable to find UI folder!");
        // The base class was given a cache time of 0, so both ways out of the constructor set the
        // real one. This early return also skips the persistent copy, and PersistentPath stays
        // empty.
        cacheTime = CACHE_TIME;
        return;
    }

    const std::string persistentData =
        settings.persistentDataPath.empty() ? FilePaths::PersistentDataPath() : settings.persistentDataPath;
    persistentPath_ = (fs::path(persistentData) / UI_FOLDER).string();
    // The validation stands first in the condition, so the persistent copy is refreshed even when
    // UseInternalUI is set.
    if (ValidatePersistentUI(persistentPath_) && !buildSetting_.UseInternalUI) {
        uiResourcesFolder = persistentPath_;
        useInternalPath = false;
    }
    cacheTime = CACHE_TIME;
}

// Needs buildSetting_, uiResourcesFolder and useInternalPath to be set already, as they name the
// expected version and the source of the copy. An existing folder is kept or removed as a whole,
// then missing files are added from the source. Exceptions do not leave the method: a failed copy
// gives false, and a failed marker write is only logged.
bool StaticUIAssetsProcessor::ValidatePersistentUI(const std::string& persistentPath) {
    const fs::path target(persistentPath);
    bool created = false;
    bool ok = true;
    try {
        if (fs::exists(target)) {
            // The copy is kept only when the marker can be read, its version equals the build's
            // and its checksum matches the folder's present content. Otherwise the folder is
            // removed, so files of different versions do not mix.
            bool keep = false;
            if (const auto marker = UIFileMarker::Read(target / UIFileMarker::FILE_NAME)) {
                if (marker->version == buildSetting_.Version) {
                    const auto checksum = UIFileMarker::ChecksumOf(target);
                    keep = checksum && *checksum == marker->checksum;
                }
            }
            if (!keep) fs::remove_all(target);
        }
        // Tested again because the step above may just have removed the folder. created stays
        // false for a kept folder, whose marker is already valid.
        if (!fs::exists(target)) {
            fs::create_directories(target);
            created = true;
        }
        if (useInternalPath) {
            const CachedAssetsPath* node = cachedPaths->FindAssetPath(uiResourcesFolder);
            if (!node) throw IOException("No packed page folder " + uiResourcesFolder);
            // The switch to the persistent folder comes after the copy. If CopyPacked throws, both
            // members still point to the packed assets and requests go on being served from there.
            CopyPacked(*node, target);
            uiResourcesFolder = persistentPath;
            useInternalPath = false;
        } else {
            // The base is made canonical because IsInside compares it with canonical link targets;
            // a base that itself contained a link would not match them.
            CopyMissing(fs::canonical(uiResourcesFolder), uiResourcesFolder, target);
        }
    } catch (const std::exception& e) {
        engine::Log::Info(std::string("Validation of persistent UI failed, using internal UI instead. Exception: ") + e.what());
        ok = false;
    }
    // This also runs after a copy that failed partway. If a checksum can be formed, the next start
    // can keep the folder and add only the files still missing.
    if (created) {
        // Without "build/app.js" no marker is written, so the next start copies afresh.
        try {
            if (const auto checksum = UIFileMarker::ChecksumOf(target)) {
                UIFileMarker{buildSetting_.Version, *checksum}.Write(target / UIFileMarker::FILE_NAME);
            }
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("Unable to write the page folder marker: ") + e.what());
        }
    }
    return ok;
}

// Walks the index tree and mirrors it under target, one folder level per call. Existing files are
// kept, as in CopyMissing.
void StaticUIAssetsProcessor::CopyPacked(const CachedAssetsPath& node, const fs::path& target) const {
    for (const auto& child : node.Children) {
        const std::string& path = child->CurrentPath;
        const auto slash = path.find_last_of('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        // Entries starting with a dot and Markdown files are left out of the copy.
        if (name.empty() || name.front() == '.' || name.ends_with(".md")) continue;
        // Both texts come from the index and are used separately: name is appended to the target
        // folder, path is opened in the packed assets. Each has to pass its own check.
        if (!IsSafeRelativePath(name, false) || !IsSafeRelativePath(path)) {
            engine::Log::Warning("Skipped packed page entry " + path);
            continue;
        }
        const fs::path to = target / name;
        if (child->IsDirectory) {
            if (!fs::exists(to)) fs::create_directory(to);
            CopyPacked(*child, to);
        } else if (!fs::exists(to)) {
            const std::optional<std::string> bytes = ReadPackedBytes(path);
            // An unsuitable entry is skipped, but an unreadable file ends the copy, so that
            // ValidatePersistentUI reports failure instead of accepting an incomplete folder.
            if (!bytes) throw IOException("Unable to read packed page file " + path);
            WriteReplacing(to, *bytes);
        }
    }
}

// Read errors become an empty result instead of an exception: CopyPacked turns that into a failed
// copy, and Process into a failed request.
std::optional<std::string> StaticUIAssetsProcessor::ReadPackedBytes(const std::string& path) const {
    try {
        InternalFileStream stream(path, FileMode::Open);
        std::string bytes;
        std::vector<std::uint8_t> buffer(InternalFileStream::READ_BUFFER_SIZE);
        for (;;) {
            const std::size_t n = stream.Read(buffer, 0, buffer.size());
            // A read of 0 bytes marks the end of the stream. Shorter reads before it are fine, as
            // only n bytes are appended each time.
            if (n == 0) break;
            bytes.append(reinterpret_cast<const char*>(buffer.data()), n);
        }
        stream.Close();
        return bytes;
    } catch (const std::exception& e) {
        engine::Log::Warning("Unable to read packed page file " + path + ": " + e.what());
        return std::nullopt;
    }
}

std::optional<std::string> StaticUIAssetsProcessor::GetUIAssetPath(const std::string& url) const {
    const std::optional<ResourceAddress> address = ResourceAddress::Parse(url);
    if (!address) return std::nullopt;
    if (address->scheme == "http" || address->scheme == "qvui") {
        const std::optional<std::string> relative = NormalisedRelativePath(address->path);
        if (!relative) return std::nullopt;
        return ResolveInFolder(*relative);
    }
    if (address->scheme == "file") {
        // Packed assets have no file addresses, and a file address naming another host does not
        // mean this machine.
        if (useInternalPath || (!address->host.empty() && address->host != "localhost")) return std::nullopt;
        const std::optional<std::string> relative = NormalisedRelativePath(address->path);
        // The path must be absolute. NormalisedRelativePath drops the leading "/", so it is put
        // back below, and ResolveFile then decides whether the file lies in the page folder.
        if (!relative || address->path.empty() || address->path.front() != '/') return std::nullopt;
        return ResolveFile("/" + *relative);
    }
    return std::nullopt;
}

std::optional<std::string> StaticUIAssetsProcessor::ResolveInFolder(const std::string& relative) const {
    if (useInternalPath) {
        const std::string candidate = uiResourcesFolder + "/" + relative;
        if (!IsSafeRelativePath(candidate)) return std::nullopt;
        // The index decides what exists here: a path it does not list, or lists as a directory,
        // gives none.
        const CachedAssetsPath* node = cachedPaths->FindAssetPath(candidate);
        if (!node || node->IsDirectory) return std::nullopt;
        return candidate;
    }
    return ResolveFile((fs::path(uiResourcesFolder) / relative).string());
}

std::optional<std::string> StaticUIAssetsProcessor::ResolveFile(const std::string& absolute) const {
    std::error_code ec;
    // Canonicalised on each call, so that base and file are compared in the same form even when
    // the folder is reached through a link.
    const fs::path base = fs::canonical(uiResourcesFolder, ec);
    if (ec) return std::nullopt;
    // Resolving links as well: a link inside the folder may not lead out of it.
    const fs::path full = fs::canonical(absolute, ec);
    // canonical fails for a path that does not exist, so missing files end here too. A link
    // "/data/ui/a.png" to "/data/other/a.png" resolves to the second path, which is outside
    // "/data/ui" and gives none.
    if (ec || !IsInside(base, full) || !fs::is_regular_file(full, ec)) return std::nullopt;
    return full.string();
}

bool StaticUIAssetsProcessor::Process(IWrappedResourceResponse& response) {
    const std::string url = response.SourceURL();
    if (url.empty()) return false;
    const std::optional<std::string> path = GetUIAssetPath(url);
    // The type follows the resolved path, so for a link the extension of its target counts. With
    // no path the type is "text/plain", and the absent bytes then make SendDataToWebKit return
    // false.
    response.SetMimeType(GetMimeType(path ? *path : std::string()));
    std::optional<std::string> bytes;
    // useInternalPath selects the reader that fits the kind of path GetUIAssetPath returned: an
    // asset path or a canonical disk path.
    if (path) bytes = useInternalPath ? ReadPackedBytes(*path) : ReadFileBytes(*path);
    return SendDataToWebKit(bytes, response);
}

} // namespace qv
