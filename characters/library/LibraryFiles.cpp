/*
 * Builds the bytes of character data files, moves whole files through the stores' streams and
 * clears a folder of leftovers. The template functions produce bytes in memory and write nothing
 * themselves; WriteAll puts such bytes into a file. Reading, writing and DeleteIfPresent throw on
 * failure, while the clean-up in RemoveLeftovers logs a file it cannot remove and goes on with the
 * next.
 */
#include "characters/library/LibraryFiles.h"

#include "characters/data/ConversionHelp.h"
#include "characters/data/QCDdataParts.h"
#include "characters/data/QCDdataType.h"
#include "engine/JsonParse.h"
#include "engine/Log.h"
#include "host/files/NormalFileHandle.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>

namespace qv {

QCDFileFormat::BlockPtr LibraryFiles::TemplateChunk(const ExtendedJObject& characterTemplate) {
    auto element = std::make_shared<QCDFileFormat::DataElement>(QCDdataType::TmpL,
                                                                 ConversionHelp::ConvertJSONToByteStream(characterTemplate.Data()));
    return std::make_shared<QCDFileFormat::DataBlock>(std::move(element));
}

std::vector<std::uint8_t> LibraryFiles::TemplateOnlyBytes(const ExtendedJObject& characterTemplate, QCDSaveSettings setting) {
    QCDFileFormat file;
    file.AddItem(QCDdataParts::Template, TemplateChunk(characterTemplate));
    return file.SerializeToBytes(setting);
}

std::vector<std::uint8_t> LibraryFiles::HeldWithTemplate(QCDFileFormat& file, const ExtendedJObject& characterTemplate,
                                                         QCDSaveSettings setting) {
    // Taken before the template is replaced and the file serialised, as the version the file came
    // with is needed afterwards.
    const std::optional<QCDFileFormat::FileHeader> before = file.GetFileHeader();
    file.AddItem(QCDdataParts::Template, TemplateChunk(characterTemplate));
    std::vector<std::uint8_t> bytes = file.SerializeToBytes(setting);
    // Files older than the ASCII version keep theirs: the film repairs their head from it.
    if (before && before->Version < QCDFileFormat::AsciiTextVersion && setting == QCDSaveSettings::ContainsBakedData &&
        bytes.size() > 7) {
        // Index 7 is the version's place in the serialised bytes, hence the check for at least 8
        // of them above.
        bytes[7] = before->Version;
    }
    return bytes;
}

std::vector<std::uint8_t> LibraryFiles::WithTemplate(const FileHandlePtr& source, const ExtendedJObject& characterTemplate,
                                                     std::optional<QCDSaveSettings> setting) {
    QCDFileFormat file(source);
    // A source without a usable header has no chunks to keep, so the result holds the template
    // alone.
    if (!file.IsValid() || !file.GetFileHeader()) return TemplateOnlyBytes(characterTemplate, setting.value_or(QCDSaveSettings::IntermediateSave));
    const QCDSaveSettings own = file.GetFileHeader()->GetSaveSetting();
    // All chunks must be in memory before the file is serialised again. Throwing here keeps a
    // partly readable source from being replaced by a file that lacks some of its chunks.
    if (!file.LoadAllChunks()) throw IOException("the chunks of " + source->FullName() + " cannot be read");
    return HeldWithTemplate(file, characterTemplate, setting.value_or(own));
}

bool LibraryFiles::IsBaked(const FileHandlePtr& file) {
    if (!file || !file->Exists()) return false;
    QCDFileFormat f(file);
    return f.IsValid() && f.GetFileHeader() && f.GetFileHeader()->GetSaveSetting() == QCDSaveSettings::ContainsBakedData;
}

void LibraryFiles::WriteAll(IFileHandle& destination, std::span<const std::uint8_t> bytes) {
    if (!destination.Internal()) {
        const std::filesystem::path folder = std::filesystem::path(destination.FullName()).parent_path();
        // An error here is not reported at once; if the folder is really missing, opening the
        // stream below is what fails.
        std::error_code ec;
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    }
    std::unique_ptr<Stream> stream = destination.GetFileStream(FileMode::Create);
    if (!stream) throw IOException("cannot write " + destination.FullName());
    try {
        stream->Write(bytes, 0, bytes.size());
        stream->Close();
    } catch (...) {
        // Discard must come before Close, because a plain Close would put the unfinished bytes in
        // the target's place. Errors of this clean-up are swallowed so that the caller gets the
        // first one.
        try {
            stream->Discard();
            stream->Close();
        } catch (...) {
        }
        throw;
    }
}

// Reads blocks until one comes back with 0 bytes. With full reads, 5000 bytes arrive as 2048, 2048
// and 904; just the bytes reported are appended, since the block's tail still holds older data.
std::vector<std::uint8_t> LibraryFiles::ReadAll(IFileHandle& source) {
    std::unique_ptr<Stream> stream = source.GetFileStream(FileMode::Open);
    if (!stream) throw IOException("cannot read " + source.FullName());
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> block(2048);
    try {
        while (const std::size_t n = stream->Read(block, 0, block.size())) out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
        stream->Close();
    } catch (...) {
        try {
            stream->Close();
        } catch (...) {
        }
        throw;
    }
    return out;
}

// The source is read to its end before the destination is opened, so a failed read leaves the
// destination untouched.
void LibraryFiles::Copy(IFileHandle& source, IFileHandle& destination) { WriteAll(destination, ReadAll(source)); }

void LibraryFiles::DeleteIfPresent(const FileHandlePtr& file) {
    if (file && file->Exists()) file->Delete();
    if (file && file->Exists()) throw IOException("cannot delete " + file->FullName());
}

// Compares the full names as text, so two spellings of one path count as different; a null handle
// matches nothing, not even another null.
bool LibraryFiles::SamePath(const FileHandlePtr& a, const FileHandlePtr& b) {
    return a && b && a->FullName() == b->FullName();
}

namespace {

namespace fs = std::filesystem;

// The id of a whole character file's template; empty when any chunk cannot be read.
std::string WholeFileId(const fs::path& path) {
    // Every failure ends as an empty id, and RemoveLeftovers leaves such files out of its
    // comparison: a damaged file is neither deleted as a duplicate nor able to displace a readable
    // one.
    try {
        QCDFileFormat file(std::make_shared<NormalFileHandle>(path));
        if (!file.IsValid() || !file.GetFileHeader() || !file.LoadAllChunks()) return "";
        QCDFileFormat::ElementPtr element = file.GetItem(QCDdataParts::Template).GetElement(QCDdataType::TmpL, 0);
        const engine::Json json = element ? engine::ParseJson(file.TextOf(element->Data), false) : engine::Json();
        const auto id = json.is_object() ? json.find("id") : json.end();
        return json.is_object() && id != json.end() && id->is_string() ? id->get<std::string>() : "";
    } catch (const std::exception&) {
        return "";
    }
}

// A file that is already gone is no error for the library's remove, so the warning means that it
// is still there or could not be checked.
void RemoveFile(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
    if (ec) engine::Log::Warning("Character library: cannot remove " + path.string() + ": " + ec.message());
}

} // namespace

void LibraryFiles::RemoveLeftovers(const std::filesystem::path& folder) {
    // The stores' Create streams stage a write as ".<name>.<12 hex digits>.tmp" beside it.
    static const std::regex staging(R"(^\..+\.[0-9a-f]{12}\.tmp$)");
    struct Held {
        fs::path path;
        fs::file_time_type written;
    };
    std::map<std::string, std::vector<Held>> byId;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::error_code typeError;
        // The regular-file test follows symbolic links, so links need the second test to be left
        // alone.
        if (!entry.is_regular_file(typeError) || entry.is_symlink(typeError)) continue;
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, staging)) {
            engine::Log::Info("Character library: removing the unfinished write " + name);
            RemoveFile(entry.path());
        } else if (entry.path().extension() == ".qcd") {
            const std::string id = WholeFileId(entry.path());
            std::error_code timeError;
            const fs::file_time_type written = fs::last_write_time(entry.path(), timeError);
            // Without a write time a file cannot be ranked by age, so it takes no part and stays.
            if (!id.empty() && !timeError) byId[id].push_back({entry.path(), written});
        }
    }
    for (auto& [id, files] : byId) {
        if (files.size() < 2) continue;
        // Newest first: the front file is kept, and the loop from index 1 meets the others from
        // newer to older.
        std::sort(files.begin(), files.end(), [](const Held& a, const Held& b) { return a.written > b.written; });
        const fs::path keptThumbnail = fs::path(files.front().path).replace_extension(".png");
        for (std::size_t i = 1; i < files.size(); ++i) {
            engine::Log::Info("Character library: " + files[i].path.filename().string() + " is an older file of " + id +
                              "; " + files.front().path.filename().string() + " stays");
            RemoveFile(files[i].path);
            const fs::path thumbnail = fs::path(files[i].path).replace_extension(".png");
            std::error_code thumbError;
            if (!fs::exists(thumbnail, thumbError)) continue;
            // Say c.qcd is the newest and has no thumbnail, followed by b.qcd and a.qcd, which
            // have one each. b.png becomes c.png, and a.png, met later, finds that place taken and
            // is removed.
            if (!fs::exists(keptThumbnail, thumbError)) {
                fs::rename(thumbnail, keptThumbnail, thumbError);
                if (!thumbError) continue;
            }
            RemoveFile(thumbnail);
        }
    }
}

} // namespace qv
