#include "content/ContentLoadCommand.h"

#include "engine/Log.h"

#include <vector>

namespace qv {

namespace {

// The file's bytes through its own stream, so packed and stored files read alike. Null when the
// file cannot be opened or read; the length is checked against what arrives.
std::optional<std::vector<std::uint8_t>> ReadAll(IFileHandle& file) {
    try {
        std::unique_ptr<Stream> stream = file.GetFileStream(FileMode::Open);
        if (!stream) return std::nullopt;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint8_t> block(64 * 1024);
        for (;;) {
            const std::size_t n = stream->Read(block);
            if (n == 0) break;
            bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
        }
        stream->Close();
        return bytes;
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        return std::nullopt;
    }
}

} // namespace

engine::Routine AsynchLoadHandler::Load(FileHandlePtr file) { return LoadRoutine(this, std::move(file)); }

engine::Routine AsynchLoadHandler::LoadRoutine(AsynchLoadHandler* self, FileHandlePtr file) {
    const std::string fullName = file ? file->FullName() : std::string();
    std::optional<std::vector<std::uint8_t>> bytes;
    if (file && file->Exists()) bytes = ReadAll(*file);
    if (!bytes) {
        self->context_.SetState(LoadHandlerState::Error);
        engine::Log::Error("Cant read: " + fullName);
        co_return;
    }
    engine::AssetArchiveRequestPtr request = engine::AssetArchive::LoadFromMemoryAsync(std::move(*bytes), fullName);
    self->context_.SetState(LoadHandlerState::Running);
    while (!request->IsDone() && self->context_.GetState() != LoadHandlerState::Abort) co_await engine::NextFrame{};
    if (self->context_.GetState() == LoadHandlerState::Abort) {
        // The worker may still be parsing: it is left to finish and drop what it read, so the
        // main thread never waits on it.
        request->Abandon();
        co_return;
    }
    request->Wait();
    engine::AssetArchivePtr archive = request->Archive();
    if (!archive) {
        self->context_.SetState(LoadHandlerState::Error);
        engine::Log::Error("Cant read: " + fullName);
        engine::Log::Debug(request->Error());
    } else {
        self->context_.SetState(LoadHandlerState::Finished);
        self->bundle_ = std::move(archive);
    }
}

} // namespace qv
