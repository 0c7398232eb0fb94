/*
 * Reads id and checksum out of content file names, deletes content files and copies a download
 * into a content folder. Parsing runs from SplitName through ParseContentFile, which wants exactly
 * three pieces, to the constructor, which turns the digits into a number. CopyFile writes a
 * complete copy first and then parses that copy's name in the same way. The checksum comes from
 * the name alone; the bytes are not hashed here.
 */
#include "content/ContentFile.h"

#include "engine/AtomicFileWriter.h"
#include "engine/Log.h"
#include "engine/Regex.h"
#include "host/files/NormalFileHandle.h"

#include <charconv>
#include <fstream>
#include <vector>

namespace qv {

namespace {

const engine::Regex& Splitter() {
    // Built on the first call and reused afterwards. ParseChecksum reads ASCII digits only, so the
    // digit class is kept to ASCII too.
    static const engine::Regex splitter(ContentFile::ChecksumSplitter(), engine::Regex::AsciiClasses);
    return splitter;
}

void EraseAll(std::string& text, std::string_view what) {
    // The search resumes at the erased spot because the rest of the text has moved down to it. The
    // searched text must not be empty, or the loop would never end.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

} // namespace

ContentFile::ContentFile(FileHandlePtr fileData, std::string id, std::string_view checksumText)
    : FileData(std::move(fileData)), ID(std::move(id)), Checksum(ParseChecksum(checksumText)) {}

std::uint32_t ContentFile::ParseChecksum(std::string_view text) {
    std::uint32_t value = 0;
    if (text.empty()) return 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // Overflow sets ec and trailing text leaves end short, so "4294967296" and "12a" both give 0,
    // the same value as a real "0".
    if (ec != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

std::vector<std::string> ContentFile::SplitName(std::string_view fileName) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    try {
        // For "base.hat.123.qcf" the match ".123." starts at 8 and is 5 long: "base.hat" and "123"
        // are stored, from becomes 13, and the tail is "qcf".
        for (const engine::RegexMatch& m : Splitter().FindAll(fileName)) {
            pieces.emplace_back(fileName.substr(from, m.Offset() - from));
            pieces.push_back(m.Group(1));
            from = m.Offset() + m.Length();
        }
    } catch (const engine::RegexError&) {
        // A name that is not UTF-8 is no content file name.
        return {std::string(fileName)};
    }
    pieces.emplace_back(fileName.substr(from));
    return pieces;
}

std::shared_ptr<ContentFile> ContentFile::ParseContentFile(const FileHandlePtr& file) {
    if (!file) return nullptr;
    std::vector<std::string> pieces = SplitName(file->Name());
    // One match makes three pieces. A name without a number makes one and "a.1.b.2.c" makes five,
    // so both are refused.
    if (pieces.size() != 3) return nullptr;
    std::string id = pieces[0];
    EraseAll(id, "base.");
    return std::make_shared<ContentFile>(file, std::move(id), pieces[1]);
}

std::shared_ptr<ContentFile> ContentFile::ParseContentFile(const std::filesystem::path& file, ContentLocation) {
    // The location is dropped, so DiskLocation stays BuiltinPath until SetContentLocation is
    // called.
    return ParseContentFile(std::make_shared<NormalFileHandle>(file));
}

void DeleteContentFile(const ContentFile* file) {
    if (!file || !file->FileData) return;
    try {
        if (file->FileData->Exists()) file->FileData->Delete();
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
    }
}

std::shared_ptr<ContentFile> CopyContentFile::CopyFile(const std::filesystem::path& inputPath,
                                                       const std::string& outputName, bool deleteSource) {
    // This has to come before the join below: with an absolute right-hand side, the path operator
    // discards the destination folder.
    if (!IsSafeRelativePath(outputName)) {
        engine::Log::Error("Refusing to copy content to: " + outputName);
        return nullptr;
    }
    const std::filesystem::path output = destination_ / outputName;
    // Into a temporary beside the destination, renamed over it only when the whole source arrived:
    // a copy cut short (a full disk) leaves the old destination and the source as they were.
    try {
        std::error_code ec;
        std::filesystem::create_directories(output.parent_path(), ec);
        const std::uintmax_t expected = std::filesystem::file_size(inputPath, ec);
        // file_size resets ec, so this test speaks of the source only and not of
        // create_directories.
        if (ec) throw std::runtime_error("cannot read " + inputPath.string() + ": " + ec.message());
        std::ifstream in(inputPath, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + inputPath.string());
        engine::AtomicFileWriter out(output, ".part");
        if (!out.Open()) throw std::runtime_error(out.Error());
        std::vector<char> buffer(BUFFER_SIZE);
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            // The last read usually comes up short and fails the stream, yet gcount still holds
            // its bytes: 2500 bytes arrive as 1024, 1024 and 452.
            if (in.gcount() > 0 && !out.Write(buffer.data(), static_cast<std::size_t>(in.gcount()))) {
                throw std::runtime_error(out.Error());
            }
        }
        if (in.bad()) throw std::runtime_error("cannot read " + inputPath.string());
        // Catches a source that grew or shrank during the copy, which ends without a stream error.
        if (out.BytesWritten() != expected) {
            throw std::runtime_error("copy of " + inputPath.string() + " holds " + std::to_string(out.BytesWritten()) +
                                     " of " + std::to_string(expected) + " bytes");
        }
        if (!out.Commit()) throw std::runtime_error(out.Error());
    } catch (const std::exception& e) {
        engine::Log::Error("Content copy to " + output.string() + " failed: " + e.what());
        return nullptr;
    }
    auto parsed = ContentFile::ParseContentFile(std::make_shared<NormalFileHandle>(output));
    if (deleteSource) {
        std::error_code ec;
        // A failed removal is ignored, since the copy is already in place.
        std::filesystem::remove(inputPath, ec);
    }
    return parsed;
}

} // namespace qv
