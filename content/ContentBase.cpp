/*
 * Supplies the behaviour content records share: identity by ID, comparison of export dates,
 * deletion of the record's file and the test for an unloaded manuscript. Derived records fill in
 * the fields and override what differs. The base URL, the update switch and the unloaded probe are
 * static and therefore shared by all records.
 */
#include "content/ContentBase.h"

#include "content/ContentInstance.h"
#include "engine/Log.h"
#include "host/platform/BundleVersion.h"
#include "host/platform/QuorvaneBuildSettings.h"
#include "content/ManuscriptLoadState.h"

#include <tuple>

namespace qv {
namespace {

ContentBase::UnloadedProbe& Probe() {
    static ContentBase::UnloadedProbe probe;
    return probe;
}

// Field by field is calendar order for every real date, and still a total order for stamps whose
// fields do not form one.
auto MinuteKey(const ExportDate& d) { return std::tie(d.Year, d.Month, d.Day, d.Hour, d.Minute); }

} // namespace

ContentBase::ContentBase(FileHandlePtr filePath, ContentLocation loadLocation)
    : FilePath(std::move(filePath)), LoadLocation(loadLocation) {}

ContentBase::ContentBase(FileHandlePtr filePath, const BundleVersion* version, std::uint32_t crc32Checksum,
                         ContentLocation loadLocation)
    : FilePath(std::move(filePath)), LoadLocation(loadLocation), CRC32Checksum(crc32Checksum) {
    if (version) {
        Date = version->Date;
        Version = version->Version;
    }
}

bool ContentBase::CONTENT_UPDATE_DISABLED() {
    // Evaluated once, so later changes to the settings are not seen. Missing settings or no active
    // build setting count as false.
    static const bool disabled = [] {
        auto settings = QuorvaneBuildSettings::Load();
        const BuildSetting* active = settings ? settings->GetActiveBuildSetting() : nullptr;
        return active && active->DisableContentUpdate;
    }();
    return disabled;
}

void ContentBase::SetBaseURL(std::string baseURL) {
    BASE_URL = std::move(baseURL);
    USE_BASE_URL = true;
}

bool ContentBase::Equals(const ContentBase* other) const { return other && other->ID == ID; }

std::int32_t ContentBase::GetHashCode() const {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && i < ID.size(); ++i) {
        // The unsigned char cast keeps bytes from 0x80 up from sign-extending over the others.
        // "AB" gives 0x4241, or 16961. IDs with the same first four bytes collide, and Equals
        // tells them apart.
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(ID[i])) << (8 * i);
    }
    return static_cast<std::int32_t>(value);
}

VersionResult ContentBase::CompareVersions(const ContentBase& incoming) const {
    // A missing date on either side counts as equal. Otherwise the dates alone decide, not
    // Version: stored 10:05 against incoming 10:06 on the same day gives DeleteExistingContent.
    if (!Date || !incoming.Date) return VersionResult::ContentIsEqual;
    const auto stored = MinuteKey(*Date);
    const auto offered = MinuteKey(*incoming.Date);
    if (stored < offered) return VersionResult::DeleteExistingContent;
    if (stored == offered) return VersionResult::ContentIsEqual;
    return VersionResult::KeepExistingContent;
}

engine::Routine ContentBase::CreateContentInstance(ManuscriptLoadState*, InstanceCallback) { co_return; }

void ContentBase::DeleteBundle() {
    if (LoadLocation == ContentLocation::BuiltinPath) {
        engine::Log::Info("Cannot delete content in builtin path");
        return;
    }
    DeleteBundleFile();
}

// Does not look at LoadLocation; the guard for builtin content sits in DeleteBundle, so an
// override that calls this directly needs its own.
void ContentBase::DeleteBundleFile() {
    if (FilePath && FilePath->Exists()) {
        try {
            FilePath->Delete();
        } catch (const std::exception& e) {
            engine::Log::Error(e.what());
        }
        return;
    }
    engine::Log::Error("Unable to delete bundle with filepath: " + (FilePath ? FilePath->FullName() : std::string()));
}

bool ContentBase::AbortContentLoad(const ManuscriptLoadState* manuscriptLoadState) {
    if (!manuscriptLoadState) return false;
    const UnloadedProbe& probe = Probe();
    // An installed probe takes precedence over the state's own flag; setting an empty probe brings
    // the flag back into use.
    if (probe) return probe(*manuscriptLoadState);
    return manuscriptLoadState->isUnloaded;
}

void ContentBase::SetUnloadedProbe(UnloadedProbe probe) { Probe() = std::move(probe); }

engine::AudioClipPtr ContentBase::GetAudioClipByName(const std::vector<engine::AudioClipPtr>* clips,
                                                     const ClipComparer& comparer) {
    if (!clips || !comparer) return nullptr;
    for (const engine::AudioClipPtr& clip : *clips) {
        engine::AudioClipPtr match = comparer(clip);
        // The comparer's result just decides the match; the caller receives the clip from the
        // list.
        if (match && !match->IsDestroyed()) return clip;
    }
    return nullptr;
}

bool ContentBase::FilePreInstalled() const { return FilePath && FilePath->PreInstalled(); }

InvalidContent::InvalidContent(std::string id, FileHandlePtr file, std::uint32_t crc32Checksum,
                               ContentLocation loadLocation)
    : ContentBase(std::move(file), nullptr, crc32Checksum, loadLocation) {
    ID = std::move(id);
    Type = ResourceType::Invalid;
    UpdateBundle = true;
}

} // namespace qv
