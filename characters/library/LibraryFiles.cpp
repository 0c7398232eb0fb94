#include "characters/library/LibraryFiles.h"

#include "characters/data/ConversionHelp.h"
#include "characters/data/QCDdataParts.h"
#include "characters/data/QCDdataType.h"

#include <filesystem>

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
    const std::optional<QCDFileFormat::FileHeader> before = file.GetFileHeader();
    file.AddItem(QCDdataParts::Template, TemplateChunk(characterTemplate));
    std::vector<std::uint8_t> bytes = file.SerializeToBytes(setting);
    // Files older than the ASCII version keep theirs: the film repairs their head from it.
    if (before && before->Version < QCDFileFormat::AsciiTextVersion && setting == QCDSaveSettings::ContainsBakedData &&
        bytes.size() > 7) {
        bytes[7] = before->Version;
    }
    return bytes;
}

std::vector<std::uint8_t> LibraryFiles::WithTemplate(const FileHandlePtr& source, const ExtendedJObject& characterTemplate,
                                                     std::optional<QCDSaveSettings> setting) {
    QCDFileFormat file(source);
    if (!file.IsValid() || !file.GetFileHeader()) return TemplateOnlyBytes(characterTemplate, setting.value_or(QCDSaveSettings::IntermediateSave));
    const QCDSaveSettings own = file.GetFileHeader()->GetSaveSetting();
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
        std::error_code ec;
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    }
    std::unique_ptr<Stream> stream = destination.GetFileStream(FileMode::Create);
    if (!stream) throw IOException("cannot write " + destination.FullName());
    try {
        stream->Write(bytes, 0, bytes.size());
        stream->Close();
    } catch (...) {
        try {
            stream->Discard();
            stream->Close();
        } catch (...) {
        }
        throw;
    }
}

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

void LibraryFiles::Copy(IFileHandle& source, IFileHandle& destination) { WriteAll(destination, ReadAll(source)); }

void LibraryFiles::DeleteIfPresent(const FileHandlePtr& file) {
    if (file && file->Exists()) file->Delete();
    if (file && file->Exists()) throw IOException("cannot delete " + file->FullName());
}

bool LibraryFiles::SamePath(const FileHandlePtr& a, const FileHandlePtr& b) {
    return a && b && a->FullName() == b->FullName();
}

} // namespace qv
