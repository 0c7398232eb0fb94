/*
 * Reads, checks, edits and writes a character data file: a header followed by length-prefixed
 * chunks in ChunkOrdering, where a chunk's part is known only from its position. The constructor
 * reads the header and walks the chunk lengths; LoadTemplate and LoadAllChunks parse payloads into
 * formattedData_, and GetItem looks into the held blocks. SaveFile serialises the held blocks or
 * goes through OverwriteExistingData, as RenameFile and CopyFile do. Rewriting needs fileHeader_,
 * set by the constructor or SerializeToBytes. Writers use StreamGuard so that a partly written
 * file is discarded.
 */
#include "characters/data/QCDFileFormat.h"

#include "characters/data/ConversionHelp.h"
#include "engine/Log.h"
#include "host/files/FilePaths.h"
#include "host/files/FileStream.h"
#include "host/files/IFileWrapper.h"
#include "host/files/NormalFileHandle.h"
#include "host/platform/CrashHelp.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace qv {
namespace {

using Bytes = QCDFileFormat::Bytes;

// Closes the stream on every way out; a stream left open after a failure drops what it wrote.
class StreamGuard {
public:
    explicit StreamGuard(std::unique_ptr<Stream> stream) : stream_(std::move(stream)) {}
    // May run while another exception unwinds, where a second one would end the program, so errors
    // are swallowed. A writer that must know whether its data was committed calls Close itself.
    ~StreamGuard() {
        if (!stream_) return;
        try {
            if (failed_) stream_->Discard();
            stream_->Close();
        } catch (...) {
        }
    }
    StreamGuard(const StreamGuard&) = delete;
    StreamGuard& operator=(const StreamGuard&) = delete;
    Stream* operator->() const { return stream_.get(); }
    Stream& operator*() const { return *stream_; }
    explicit operator bool() const { return stream_ != nullptr; }
    // A write that must not be committed.
    void Fail() { failed_ = true; }
    // Commits; a failure to commit throws.
    void Close() {
        if (!stream_) return;
        // Ownership moves out first, so if closing throws, the destructor finds no stream and does
        // not close it again.
        std::unique_ptr<Stream> s = std::move(stream_);
        if (failed_) s->Discard();
        s->Close();
    }

private:
    std::unique_ptr<Stream> stream_;
    bool failed_ = false;
};

// Turns a null stream into an exception, so callers have one failure path.
std::unique_ptr<Stream> OpenOrThrow(IFileHandle& file, FileMode mode) {
    std::unique_ptr<Stream> s = file.GetFileStream(mode);
    if (!s) throw IOException("cannot open " + file.FullName());
    return s;
}

// Up to n bytes; fewer at the end of the stream.
Bytes ReadUpTo(Stream& s, std::size_t n) {
    Bytes out(n);
    std::size_t got = 0;
    while (got < n) {
        // A read may return fewer bytes than asked for, so it repeats until n bytes are in or a
        // read gives 0.
        const std::size_t r = s.Read(out, got, n - got);
        if (r == 0) break;
        got += r;
    }
    out.resize(got);
    return out;
}

Bytes ReadExactly(Stream& s, std::size_t n, const char* what) {
    Bytes out = ReadUpTo(s, n);
    if (out.size() != n) throw QCDFormatError(std::string(what) + " runs past the end of the file");
    return out;
}

// The stored length of the next chunk plus its 4 length bytes; 0 at the end of the file. A short
// length field reads as if the missing bytes were 0.
std::int64_t NextSegmentLength(Stream& s) {
    Bytes b = ReadUpTo(s, 4);
    // Callers tell three cases apart: 0 is the end of the file, 4 is a chunk that is present but
    // empty, and more is a chunk with data. A stored length of 16 returns 20.
    if (b.empty()) return 0;
    b.resize(4, 0);
    // Read as signed, so a stored length with the top bit set is refused here.
    const auto value = static_cast<std::int32_t>(ConversionHelp::ReadUINT32(b));
    if (value < 0) throw QCDFormatError("negative chunk length");
    return static_cast<std::int64_t>(value) + 4;
}

// The payload of a chunk whose segment length was just read; bounded by the file and the cap
// before anything is sized.
Bytes ReadPayload(Stream& s, std::int64_t segmentLength) {
    const std::int64_t payload = segmentLength - 4;
    if (payload < 0) throw QCDFormatError("chunk length out of range");
    if (payload > static_cast<std::int64_t>(QCDFileFormat::MaxChunkBytes)) throw QCDFormatError("chunk too large");
    // Compares with the bytes left after the length field, which the stream has already passed. A
    // damaged length is thus refused before ReadUpTo allocates a buffer for it.
    if (payload > s.Length() - s.Position()) throw QCDFormatError("chunk runs past the end of the file");
    return ReadExactly(s, static_cast<std::size_t>(payload), "chunk");
}

void WriteAll(Stream& s, std::span<const std::uint8_t> bytes) { s.Write(bytes, 0, bytes.size()); }

// The whole file, committed only when every byte was written.
void WriteWholeFile(IFileHandle& file, std::span<const std::uint8_t> bytes) {
    StreamGuard s(OpenOrThrow(file, FileMode::Create));
    try {
        WriteAll(*s, bytes);
    } catch (...) {
        // Marks the stream before the exception leaves, so the guard's destructor discards the
        // partial file instead of committing it.
        s.Fail();
        throw;
    }
    s.Close();
}

std::string TemporaryRewritePath() {
    // One fixed name, so rewrites must not overlap. OverwriteExistingData clears a leftover before
    // use and removes the file afterwards.
    return (std::filesystem::path(FilePaths::TemporaryCachePath()) / "temp.qcd").string();
}

} // namespace

// --- FileHeader

std::int32_t QCDFileFormat::FileHeader::GetFileLength() const {
    // Despite the name, files written by SerializeToBytes store HeaderByteLength here, not the
    // size of the whole file.
    return static_cast<std::int32_t>(ConversionHelp::ReadUINT32(Length));
}

std::string QCDFileFormat::FileHeader::GetFileSignature() const {
    return std::string(reinterpret_cast<const char*>(Signature.data()), Signature.size());
}

// Bytes 0 to 2 hold the signature, 3 to 6 the length, 7 the version and 8 the save setting.
// SetBytes reads the same positions, so the two change together.
std::array<std::uint8_t, 9> QCDFileFormat::FileHeader::GetBytes() const {
    std::array<std::uint8_t, 9> out{};
    std::copy(Signature.begin(), Signature.end(), out.begin());
    std::copy(Length.begin(), Length.end(), out.begin() + 3);
    out[7] = Version;
    out[8] = SaveSetting;
    return out;
}

void QCDFileFormat::FileHeader::SetBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < HeaderByteLength) throw QCDFormatError("file shorter than its header");
    std::copy(bytes.begin(), bytes.begin() + 3, Signature.begin());
    std::copy(bytes.begin() + 3, bytes.begin() + 7, Length.begin());
    Version = bytes[7];
    SaveSetting = bytes[8];
}

// --- DataElement

QCDFileFormat::DataElement::DataElement(QCDdataType type, Bytes data) {
    const std::string_view name = QCDdataTypeName(type);
    // The signature field takes four characters at most; a longer type name is cut.
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 4), Signature.begin());
    // An empty element reads back empty: storing the null element's bytes would give them as data.
    Data = std::move(data);
    // Taken from Data, since the parameter has been moved from by now.
    ByteLength = static_cast<std::uint32_t>(Data.size());
}

QCDFileFormat::DataElement::DataElement(QCDdataType type, const std::string& text)
    : DataElement(type, Bytes(text.begin(), text.end())) {}

// The size has to be read before the buffer is moved away. Members initialise in declaration
// order, so ByteLength must stay declared ahead of Data.
QCDFileFormat::DataElement::DataElement(Bytes data, std::array<std::uint8_t, 4> signature)
    : ByteLength(static_cast<std::uint32_t>(data.size())), Signature(signature), Data(std::move(data)) {}

void QCDFileFormat::DataElement::AddSubElement(std::shared_ptr<DataElement> element) {
    // The flag and the pointer go together: lengths and output include the sub-element only when
    // both are set.
    HasSubElement = 1;
    SubElement = std::move(element);
}

std::uint32_t QCDFileFormat::DataElement::GetByteLength() const {
    // Counts the framing that AppendBytes writes, nine bytes per element, besides the data. An
    // element of 10 bytes with a sub-element of 3 takes 19 + 12 = 31.
    std::uint32_t n = 4 + ElementSignatureLength + SingleByteLength + static_cast<std::uint32_t>(Data.size());
    if (HasSubElement == 1 && SubElement) n += SubElement->GetByteLength();
    return n;
}

void QCDFileFormat::DataElement::AppendBytes(Bytes& out) const {
    // The stored length covers this element's own data only. A sub-element follows with its own
    // length, and the flag byte is the one sign that it is there.
    const auto length = ConversionHelp::UINT32ChunkLength(ByteLength);
    out.insert(out.end(), length.begin(), length.end());
    out.insert(out.end(), Signature.begin(), Signature.end());
    out.push_back(HasSubElement);
    out.insert(out.end(), Data.begin(), Data.end());
    if (HasSubElement == 1 && SubElement) {
        // One level deep: a sub-element's own flag is written as 0.
        DataElement sub = *SubElement;
        sub.HasSubElement = 0;
        sub.SubElement.reset();
        sub.AppendBytes(out);
    }
}

QCDFileFormat::Bytes QCDFileFormat::DataElement::GetBytes() const {
    Bytes out;
    out.reserve(GetByteLength());
    AppendBytes(out);
    return out;
}

std::string QCDFileFormat::DataElement::SignatureText() const {
    return std::string(reinterpret_cast<const char*>(Signature.data()), Signature.size());
}

// --- DataBlock

std::uint64_t QCDFileFormat::DataBlock::GetByteLength() const {
    std::uint64_t n = ChunkByteLength;
    for (const ElementPtr& e : Elements) {
        if (e) n += e->GetByteLength();
    }
    return n;
}

// Refreshes ChunkLength from the elements, so edits made since loading are counted. Two elements
// of 10 data bytes each give a ChunkLength of 38, which excludes the length field itself.
QCDFileFormat::Bytes QCDFileFormat::DataBlock::GetBytes() {
    const std::uint64_t total = GetByteLength();
    // The length field has 32 bits; a larger payload would wrap and make the chunk unreadable.
    if (total - ChunkByteLength > 0xFFFFFFFFull) throw QCDFormatError("chunk too large to write");
    ChunkLength = static_cast<std::uint32_t>(total - ChunkByteLength);
    Bytes out;
    out.reserve(static_cast<std::size_t>(total));
    const auto length = ConversionHelp::UINT32ChunkLength(ChunkLength);
    out.insert(out.end(), length.begin(), length.end());
    for (const ElementPtr& e : Elements) {
        if (e) e->AppendBytes(out);
    }
    return out;
}

// Walks the payload element by element until it is used up, and throws when a header or its data
// does not fit. A 23-byte payload can hold an element of 5 data bytes (14 in all) and an empty one
// (9).
std::shared_ptr<QCDFileFormat::DataBlock> QCDFileFormat::DataBlock::Parse(std::span<const std::uint8_t> payload) {
    auto block = std::make_shared<DataBlock>();
    std::size_t offset = 0;
    // Length, signature and flag of an element at offset; the data must fit in what remains.
    auto readElement = [&](bool readFlag, std::uint8_t& flag) {
        // The offset never passes the payload's size, so this unsigned subtraction cannot wrap.
        if (payload.size() - offset < 9) throw QCDFormatError("element header runs past the end of its chunk");
        const std::uint32_t length = ConversionHelp::ReadUINT32(payload.subspan(offset, 4));
        std::array<std::uint8_t, 4> signature{};
        std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(offset) + 4, 4, signature.begin());
        flag = readFlag ? payload[offset + 8] : 0;
        offset += 9;
        // Checked against what remains; adding length to offset instead could overflow where sizes
        // have 32 bits.
        if (length > payload.size() - offset) throw QCDFormatError("element runs past the end of its chunk");
        Bytes data(payload.begin() + static_cast<std::ptrdiff_t>(offset),
                   payload.begin() + static_cast<std::ptrdiff_t>(offset + length));
        offset += length;
        return std::make_shared<DataElement>(std::move(data), signature);
    };
    while (offset < payload.size()) {
        std::uint8_t hasSub = 0;
        ElementPtr element = readElement(true, hasSub);
        // Only the value 1 announces a sub-element. Its own flag byte is skipped unread, so
        // nesting ends at one level, as AppendBytes writes it.
        if (hasSub == 1) {
            std::uint8_t ignored = 0;
            element->AddSubElement(readElement(false, ignored));
        }
        block->AddElement(std::move(element));
    }
    block->ChunkLength = static_cast<std::uint32_t>(payload.size());
    return block;
}

// --- DataRepresentation

QCDFileFormat::DataRepresentation::DataRepresentation(BlockPtr block) : dataBlock_(std::move(block)) {
    // A missing part becomes an empty block, so a lookup on it gives null elements and callers
    // need no check on the block.
    if (!dataBlock_) dataBlock_ = std::make_shared<DataBlock>();
    for (const ElementPtr& e : dataBlock_->Elements) {
        if (!e) continue;
        // An element with an unknown signature cannot be looked up, but it stays in the block and
        // is written back on a rewrite.
        if (std::optional<QCDdataType> type = QCDdataTypeFromName(e->SignatureText())) elements_.Add(*type, e);
    }
}

QCDFileFormat::ElementPtr QCDFileFormat::DataRepresentation::GetElement(QCDdataType type, int index) const {
    // The key is checked first because the lookup below goes through a non-const operator on a
    // const object.
    if (index < 0 || !elements_.ContainsKey(type)) return nullptr;
    auto& self = const_cast<MultiMapDictionary<QCDdataType, ElementPtr>&>(elements_);
    const std::vector<ElementPtr>& list = self[type];
    return static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)] : nullptr;
}

// --- QCDFileFormat

QCDFileFormat::QCDFileFormat(FileHandlePtr path) : currentFile_(std::move(path)) {
    // Only an existing ".qcd" file is read here. For others fileHeader_ stays unset, and loading
    // or rewriting them is refused until SerializeToBytes sets it.
    if (currentFile_ && currentFile_->Exists() && currentFile_->Extension() == ".qcd") validFile_ = ValidateFile();
}

// Follows the chunk lengths without reading payloads, and accepts the file when the last chunk
// ends exactly at the file's end. A template chunk with 100 bytes of payload moves the position on
// by 104.
bool QCDFileFormat::ValidateFile() {
    try {
        StreamGuard s(OpenOrThrow(*currentFile_, FileMode::Open));
        FileHeader header;
        header.SetBytes(ReadUpTo(*s, HeaderByteLength));
        // Kept even if the chunk walk fails, so the header can be present for a file that is not
        // valid.
        fileHeader_ = header;
        std::int64_t position = HeaderByteLength;
        const std::int64_t length = s->Length();
        for (std::size_t i = 0; i < ChunkOrdering.size(); ++i) {
            if (position > length) break;  // already past the end: cannot be valid
            s->Seek(position, SeekOrigin::Begin);
            // At the end of the file this adds 0, so a file holding only a header and a template
            // passes as well.
            position += NextSegmentLength(*s);
        }
        return length == position;
    } catch (const std::exception& e) {
        engine::Log::Warning("Error reading qcd file: " + currentFile_->FullName() + " message: " + e.what());
        return false;
    }
}

// False means the folder could not be made, which is reported here; the saving methods then return
// without writing.
bool QCDFileFormat::ValidateDirectory(const FileHandlePtr& saveToFile, IFileWrapper* fileWrapper) {
    try {
        const std::filesystem::path folder = std::filesystem::path(saveToFile->FullName()).parent_path();
        if (folder.empty() || std::filesystem::exists(folder)) return true;
        // The wrapper gets only the last folder's name, while the direct call creates the whole
        // missing path.
        if (fileWrapper) fileWrapper->CreateDirectory(folder.filename().string());
        else std::filesystem::create_directories(folder);
        return true;
    } catch (const std::exception& e) {
        CrashHelp::Report("QCDFileFormat", e.what(), &e);
        return false;
    }
}

// A new file is written from the held blocks alone; saving an existing one can also carry over
// chunks from the current file. Other options and a null handle do nothing.
void QCDFileFormat::SaveFile(const FileHandlePtr& saveToFile, IFileWrapper* fileWrapper, QCDFileOptions fileOption,
                             QCDSaveSettings saveSetting) {
    if (!saveToFile) return;
    if (fileOption == QCDFileOptions::CreateNewFile) SerializeBlocks(saveToFile, fileWrapper, saveSetting);
    else if (fileOption == QCDFileOptions::SaveExisting) OverwriteExistingData(saveToFile, fileWrapper, false);
}

// Differs from CopyFile only in the last argument: after a rename the old file is deleted and
// currentFile_ is the new one, while a copy leaves currentFile_ alone.
void QCDFileFormat::RenameFile(const FileHandlePtr& saveToFile, IFileWrapper* fileWrapper) {
    if (saveToFile && currentFile_ && currentFile_->Exists()) OverwriteExistingData(saveToFile, fileWrapper, false);
}

void QCDFileFormat::CopyFile(const FileHandlePtr& saveToFile, IFileWrapper* fileWrapper) {
    if (saveToFile && currentFile_ && currentFile_->Exists()) OverwriteExistingData(saveToFile, fileWrapper, true);
}

QCDFileFormat::Bytes QCDFileFormat::SerializeToBytes(QCDSaveSettings saveSetting) {
    FileHeader header;
    std::copy_n(FileSignature.begin(), 3, header.Signature.begin());
    header.Length = ConversionHelp::UINT32ChunkLength(HeaderByteLength);
    header.Version = FileVersion;
    header.SaveSetting = ConversionHelp::SaveEnumToUINT8(saveSetting);
    // Remembered so that a later rewrite has a header to start from, even for a character never
    // read from disk.
    fileHeader_ = header;
    const auto headerBytes = header.GetBytes();
    Bytes out(headerBytes.begin(), headerBytes.end());
    for (QCDdataParts part : ChunkOrdering) {
        BlockPtr& block = formattedData_[part];
        // A part without data still writes an empty chunk, because readers find parts by position.
        // It also stays in formattedData_, so LoadTemplate will then find a template already held.
        if (!block) block = std::make_shared<DataBlock>();
        const Bytes chunk = block->GetBytes();
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

void QCDFileFormat::SerializeBlocks(const FileHandlePtr& saveToFile, IFileWrapper* fileWrapper,
                                    QCDSaveSettings saveSetting) {
    if (!ValidateDirectory(saveToFile, fileWrapper)) return;
    WriteWholeFile(*saveToFile, SerializeToBytes(saveSetting));
}

void QCDFileFormat::UpgradeTextVersion() {
    // The template written now is UTF-8; what the file kept of version 3 is ASCII, which reads the
    // same as UTF-8. Older versions keep theirs: they still need their head mesh repaired.
    if (fileHeader_ && fileHeader_->Version == AsciiTextVersion) fileHeader_->Version = FileVersion;
}

std::string QCDFileFormat::TextOf(std::span<const std::uint8_t> data) const {
    // Without a header, the text is taken to be in the current version's encoding.
    return ConversionHelp::DecodeText(data, fileHeader_ ? fileHeader_->Version : FileVersion);
}

// Writes the current character to another handle or back to its own. A baked file has its other
// chunks carried over from disk, with only the template taken from memory; otherwise the result is
// a header and a template. Unless createCopy is set, the target becomes the current file and a
// differently named old one is deleted.
void QCDFileFormat::OverwriteExistingData(const FileHandlePtr& saveToFile, IFileWrapper* fileWrapper, bool createCopy) {
    if (!ValidateDirectory(saveToFile, fileWrapper)) return;
    const bool baked = currentFile_ && currentFile_->Exists() && fileHeader_ &&
                       fileHeader_->GetSaveSetting() == QCDSaveSettings::ContainsBakedData;
    if (baked) {
        auto temp = std::make_shared<NormalFileHandle>(TemporaryRewritePath());
        temp->Delete();
        bool written = false;
        try {
            StreamGuard in(OpenOrThrow(*currentFile_, FileMode::Open));
            // A copy goes straight to its target. A rewrite goes to the temporary file first,
            // since the target may be the very file being read.
            StreamGuard out(OpenOrThrow(createCopy ? *saveToFile : *temp, FileMode::Create));
            try {
                // Must come before the header's bytes are taken, or the file would carry the old
                // version number.
                UpgradeTextVersion();
                const auto header = fileHeader_->GetBytes();
                WriteAll(*out, header);
                in->Seek(HeaderByteLength, SeekOrigin::Begin);
                for (QCDdataParts part : ChunkOrdering) {
                    const std::int64_t length = NextSegmentLength(*in);
                    if (length == 0) continue;  // end of the file: nothing for this part
                    if (length == 4) {
                        // Keeps the empty chunk in place, so the parts after it are still found at
                        // their positions.
                        WriteAll(*out, DataBlock().GetBytes());
                        continue;
                    }
                    // Read even when the held template replaces it, because reading moves the
                    // stream on to the next chunk.
                    Bytes payload = ReadPayload(*in, length);
                    auto held = formattedData_.find(QCDdataParts::Template);
                    if (part == QCDdataParts::Template && held != formattedData_.end() && held->second) {
                        WriteAll(*out, held->second->GetBytes());
                    } else {
                        // Parsing before writing back checks the element framing, so a damaged
                        // chunk throws and the rewrite is abandoned.
                        WriteAll(*out, DataBlock::Parse(payload)->GetBytes());
                    }
                }
            } catch (...) {
                out.Fail();
                throw;
            }
            // The temporary file must be committed before it is opened again for the copy below; a
            // failure here leaves written false.
            out.Close();
            written = true;
        } catch (const std::exception& e) {
            // On this path errors are logged and not passed on, and currentFile_ stays as it was.
            engine::Log::Error("Trying to save: " + currentFile_->FullName() + "\nEncountered error: \n" + e.what());
        }
        if (written && !createCopy) {
            // The new file is complete before the old one goes, so a failed copy loses nothing.
            try {
                StreamGuard src(OpenOrThrow(*temp, FileMode::Open));
                StreamGuard dst(OpenOrThrow(*saveToFile, FileMode::Create));
                try {
                    Bytes buffer(4096);
                    while (const std::size_t n = src->Read(buffer, 0, buffer.size())) dst->Write(buffer, 0, n);
                } catch (...) {
                    dst.Fail();
                    throw;
                }
                dst.Close();
                // Runs after the target is committed. When saving under the same name nothing is
                // deleted, since that would remove the file just written.
                if (currentFile_->FullName() != saveToFile->FullName()) currentFile_->Delete();
                currentFile_ = saveToFile;
            } catch (const std::exception& e) {
                engine::Log::Error("Trying to save: " + currentFile_->FullName() + "\nEncountered error: \n" + e.what());
            }
        }
        // Reached after success and after the logged failures alike, so no temporary file is left
        // for the next rewrite.
        temp->Delete();
        return;
    }
    // Unlike the baked path, this one lets its errors reach the caller.
    if (!fileHeader_) throw QCDFormatError("no header to write: the file was never read or saved");
    UpgradeTextVersion();
    Bytes bytes;
    const auto header = fileHeader_->GetBytes();
    bytes.assign(header.begin(), header.end());
    BlockPtr& tmpl = formattedData_[QCDdataParts::Template];
    // With no template held, an empty chunk is written in its place.
    if (!tmpl) tmpl = std::make_shared<DataBlock>();
    const Bytes chunk = tmpl->GetBytes();
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    WriteWholeFile(*saveToFile, bytes);
    // The old file goes only after the new one was written in full, as WriteWholeFile throws
    // otherwise.
    if (!createCopy && currentFile_ && currentFile_->FullName() != saveToFile->FullName()) {
        currentFile_->Delete();
        currentFile_ = saveToFile;
    } else if (!createCopy && !currentFile_) {
        currentFile_ = saveToFile;
    }
}

bool QCDFileFormat::LoadBakedCharacter() {
    if (!currentFile_ || !currentFile_->Exists()) return false;
    return LoadBakedData();
}

// Relies on the save setting in the header, so a file saved without baked data returns false
// before it is opened.
bool QCDFileFormat::LoadBakedData() {
    if (!fileHeader_ || fileHeader_->GetSaveSetting() != QCDSaveSettings::ContainsBakedData) return false;
    return LoadAllChunks();
}

bool QCDFileFormat::LoadAllChunks() {
    if (!currentFile_ || !currentFile_->Exists() || !fileHeader_) return false;
    try {
        StreamGuard s(OpenOrThrow(*currentFile_, FileMode::Open));
        s->Seek(HeaderByteLength, SeekOrigin::Begin);
        for (QCDdataParts part : ChunkOrdering) {
            const std::int64_t length = NextSegmentLength(*s);
            // An empty or absent chunk leaves a block already held for that part as it is, while a
            // chunk with data replaces it.
            if (length < 1 || length - 4 < 1) continue;
            const Bytes payload = ReadPayload(*s, length);
            formattedData_[part] = DataBlock::Parse(payload);
        }
        s.Close();
        isLoaded_ = true;
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error("Trying to load baked data from: " + currentFile_->FullName() + "\nEncountered error: \n" +
                           e.what());
        // Set after a failure too: it tells that loading was tried, and the return value tells
        // whether it worked. Parts parsed before the error stay held.
        isLoaded_ = true;
        return false;
    }
}

// Reads just the first chunk, which is enough to describe a character without loading its baked
// data. Problems end in a warning, so callers find out by looking for the template.
void QCDFileFormat::LoadTemplate() {
    if (!currentFile_) return;
    try {
        StreamGuard s(OpenOrThrow(*currentFile_, FileMode::Open));
        if (s->Length() < static_cast<std::int64_t>(HeaderByteLength)) return;
        s->Seek(HeaderByteLength, SeekOrigin::Begin);
        const std::int64_t length = NextSegmentLength(*s);
        if (length <= 4) throw QCDFormatError("the file holds no template");
        const Bytes payload = ReadPayload(*s, length);
        BlockPtr block = DataBlock::Parse(payload);
        // A template already in memory may hold unsaved edits, so it is kept and the one from disk
        // dropped.
        if (formattedData_.count(QCDdataParts::Template)) throw QCDFormatError("a template is already held");
        formattedData_[QCDdataParts::Template] = std::move(block);
    } catch (const std::exception& e) {
        engine::Log::Warning("Error reading qcd file: " + currentFile_->FullName() + " message: " + e.what());
    }
}

QCDFileFormat::DataRepresentation QCDFileFormat::GetItem(QCDdataParts part) const {
    auto it = formattedData_.find(part);
    // The result shares the held block, so changes to its elements show in this object too.
    return DataRepresentation(it != formattedData_.end() ? it->second : nullptr);
}

void QCDFileFormat::DeleteFile() {
    try {
        if (currentFile_ && currentFile_->Exists()) currentFile_->Delete();
    } catch (const std::exception& e) {
        // A failed deletion is reported and not thrown; the blocks in memory stay either way.
        CrashHelp::Report("QCDFileFormat", e.what(), &e);
    }
}

// Sums the blocks held in memory with their length fields. The header is not counted, nor are
// chunks that were never loaded.
std::uint64_t QCDFileFormat::GetTotalBytesInFile() const {
    std::uint64_t n = 0;
    for (const auto& [part, block] : formattedData_) {
        if (block) n += block->GetByteLength();
    }
    return n;
}

} // namespace qv
