#pragma once
// The root of every content record: the identity, version stamp and file of one installed piece
// of content, without its heavy data. Records are made, compared, listed, instantiated and deleted
// on the main thread; CopyContent may run on a worker thread and touches only files.
#include "content/ContentTypes.h"
#include "engine/AudioClip.h"
#include "engine/Json.h"
#include "engine/Routine.h"
#include "host/platform/EngineVersion.h"
#include "host/platform/ExportDate.h"
#include "host/files/IFileHandle.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {

class BundleVersion;
class ContentInstance;
class IFileWrapper;
class ManuscriptLoadState;

// A record's metadata lacks what its constructor needs; the load command that built it gets this.
class ContentRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using ContentInstancePtr = std::unique_ptr<ContentInstance>;

class ContentBase {
public:
    // Receives the new live instance, or null when none could be made. Called at most once.
    using InstanceCallback = std::function<void(ContentInstancePtr instance)>;
    // Maps a clip to a clip (or null), for GetAudioClipByName.
    using ClipComparer = std::function<engine::AudioClipPtr(const engine::AudioClipPtr& clip)>;
    // Whether a manuscript load state's manuscript has been unloaded; installed by the manuscript side.
    using UnloadedProbe = std::function<bool(const ManuscriptLoadState& state)>;

    ContentBase() = default;
    ContentBase(FileHandlePtr filePath, ContentLocation loadLocation);
    // The stamp's Date and Version are copied when the stamp exists.
    ContentBase(FileHandlePtr filePath, const BundleVersion* version, std::uint32_t crc32Checksum,
                ContentLocation loadLocation);
    virtual ~ContentBase() = default;
    ContentBase(const ContentBase&) = delete;
    ContentBase& operator=(const ContentBase&) = delete;

    FileHandlePtr FilePath;
    std::string ID;
    std::string AliasID;
    std::string Name;
    std::string DisplayName;
    ResourceType Type = ResourceType::Invalid;
    ContentLocation LoadLocation = ContentLocation::BuiltinPath;
    bool IsDestroyed = false;
    bool Persistent = false;
    std::optional<EngineVersion> Version;
    std::optional<ExportDate> Date;
    std::uint32_t CRC32Checksum = 0;
    bool UpdateBundle = false;

    // From the active build setting's DisableContentUpdate, read once on first use.
    static bool CONTENT_UPDATE_DISABLED();
    inline static bool USE_BASE_URL = false;
    inline static std::string BASE_URL;
    static void SetBaseURL(std::string baseURL);

    // Same ID (exact text); false for null.
    virtual bool Equals(const ContentBase* other) const;
    // The first four bytes of the id's UTF-8, little-endian (zeros past a shorter id).
    virtual std::int32_t GetHashCode() const;
    virtual bool Validate() const = 0;
    // The catalogue entry for the screens; a null JSON value when the record is not listed.
    virtual engine::Json GetJsonRepresentation() const = 0;
    virtual ResourceType GetContentType() const = 0;
    // Called on the stored record with the incoming one of the same id.
    virtual VersionResult CompareVersions(const ContentBase& incoming) const;
    virtual void DisableBackup() {}
    // Builds a live instance and hands it to the callback. The base ends at once without calling back.
    virtual engine::Routine CreateContentInstance(ManuscriptLoadState* manuscriptLoadState, InstanceCallback callback);
    virtual void Destroy() { IsDestroyed = true; }
    virtual void ReleaseExternalResources() {}
    // Removes the record's file from storage; never throws.
    virtual void DeleteBundle();
    // As DeleteBundle, for a record whose folder holds a newer record's files: only what is the
    // record's alone goes.
    virtual void DeleteBundleKeepingFolder() { DeleteBundle(); }
    virtual void CopyContent(IFileWrapper& fileStore) { (void)fileStore; }

    // True when the state is given and its manuscript is unloaded.
    static bool AbortContentLoad(const ManuscriptLoadState* manuscriptLoadState);
    static void SetUnloadedProbe(UnloadedProbe probe);

    void ToggleUpdate(bool update) { UpdateBundle = update; }
    void TogglePersistent(bool persistent) { Persistent = persistent; }
    void SetAliasID(std::string aliasID) { AliasID = std::move(aliasID); }

    // The first clip of the list for which the comparer gives a clip that still exists.
    static engine::AudioClipPtr GetAudioClipByName(const std::vector<engine::AudioClipPtr>* clips,
                                                   const ClipComparer& comparer);

protected:
    // Deletes FilePath, logging what fails; the step every record's DeleteBundle ends with.
    void DeleteBundleFile();
    // The "preInstalled" flag of catalogue entries: false without a file.
    bool FilePreInstalled() const;
};

inline bool operator==(const ContentBase& a, const ContentBase& b) { return a.Equals(&b); }

// The placeholder of an unusable content file: never valid, never listed, and reported outdated.
class InvalidContent : public ContentBase {
public:
    InvalidContent(std::string id, FileHandlePtr file, std::uint32_t crc32Checksum, ContentLocation loadLocation);

    bool Validate() const override { return false; }
    engine::Json GetJsonRepresentation() const override { return nullptr; }
    ResourceType GetContentType() const override { return Type; }
};

} // namespace qv
