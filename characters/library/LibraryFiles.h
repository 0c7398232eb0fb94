#pragma once
// The character library's writes. Each file is written whole into a new file and only then takes
// the place of the old one (the stores' Create streams replace the target on a successful close),
// so a failed write leaves the character's files as they were. Failures throw.
#include "characters/data/ExtendedJObject.h"
#include "characters/data/QCDFileFormat.h"
#include "characters/data/QCDSaveSettings.h"
#include "host/files/IFileHandle.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qv {

class LibraryFiles {
public:
    // The chunk of one "TmpL" element holding the template's JSON text.
    static QCDFileFormat::BlockPtr TemplateChunk(const ExtendedJObject& characterTemplate);
    // A character data file holding the template alone.
    static std::vector<std::uint8_t> TemplateOnlyBytes(const ExtendedJObject& characterTemplate, QCDSaveSettings setting);
    // The source file's chunks with its template replaced; a baked source keeps its baked chunks
    // (and an old version its version byte, so that the film still repairs its head). The save
    // setting is the source's unless one is given.
    static std::vector<std::uint8_t> WithTemplate(const FileHandlePtr& source, const ExtendedJObject& characterTemplate,
                                                  std::optional<QCDSaveSettings> setting = std::nullopt);
    // The held file (its chunks in memory) with the template, under its own save setting.
    static std::vector<std::uint8_t> HeldWithTemplate(QCDFileFormat& file, const ExtendedJObject& characterTemplate,
                                                      QCDSaveSettings setting);
    // Whether the file's header says it holds baked data.
    static bool IsBaked(const FileHandlePtr& file);

    static void WriteAll(IFileHandle& destination, std::span<const std::uint8_t> bytes);
    static std::vector<std::uint8_t> ReadAll(IFileHandle& source);
    static void Copy(IFileHandle& source, IFileHandle& destination);
    // Deletes the file when present; throws when it stays.
    static void DeleteIfPresent(const FileHandlePtr& file);
    static bool SamePath(const FileHandlePtr& a, const FileHandlePtr& b);
    // What a program ended during a write leaves in a character folder: the staging files of
    // unfinished writes are removed, and of several whole character files of one id only the
    // newest stays (with a thumbnail: its own, else the newest of the others). Main thread, at
    // start-up, before the folder is listed.
    static void RemoveLeftovers(const std::filesystem::path& folder);
};

} // namespace qv
