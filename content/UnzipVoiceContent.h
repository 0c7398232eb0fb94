#pragma once
// Voice and language archives: unpacked on a worker thread into a folder of their own beside the
// archive, then moved into the folder that holds it, the archive deleted, and every voice meta
// file it held listed again for the same load pass at priority 1. An archive with one entry that
// is not a plain file or folder inside it, or one that would change a file or folder holding
// another voice's meta, changes nothing.
#include "content/ContentFile.h"
#include "content/ContentTypes.h"
#include "content/UnzipWorker.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "host/files/IFileHandle.h"
#include "host/files/NormalFileHandle.h"
#include "host/helpers/PriorityQueue.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// Copy buffer of one archive.
inline constexpr std::size_t kZipBufferSize = 32768;

// What an archive may hold. The sizes are the entries' stated uncompressed sizes, and no entry
// may give more bytes than it states.
struct UnzipLimits {
    std::int64_t maxEntries = 10000;
    std::int64_t maxTotalBytes = std::int64_t{2} << 30;
    // How long the main thread waits for the worker, and then for it to stop once told to.
    std::chrono::milliseconds timeout = std::chrono::minutes(10);
    std::chrono::milliseconds stopGrace = std::chrono::seconds(10);
};

// The unpacking folders beside an archive are named with this, followed by a random part.
inline constexpr const char* kUnzipStagingPrefix = ".unzip-";

// Removes the unpacking folders that a program ended while unpacking left in the folder.
void RemoveUnzipLeftovers(const std::filesystem::path& folder);

// Whether the archive opens and every entry's data reads back with its checksum, within the
// limits. Never throws.
bool ValidateZipFile(const std::filesystem::path& archive, const UnzipLimits& limits = {});

// The worker's part: tests the archive, unpacks it whole, moves it into the archive's folder and
// deletes the archive; a failure removes what it unpacked. Never throws; errors come back in the outcome.
UnzipOutcome UnzipProcess(const std::filesystem::path& archive, const UnzipLimits& limits,
                          const std::atomic<bool>* cancel = nullptr);

// The ".zip" handler of a load request. The worker only writes files; the listing queue is
// updated here, on the main thread, once it has ended: a queued listing of the same extracted
// file is dropped and the new one queued at priority 1 with the archive's location and copy
// handler. Listing is the request's FileListing (location, file, copy handler).
template <class Listing>
engine::Routine UnzipVoiceContent(PriorityQueue<std::shared_ptr<Listing>>& listings, FileHandlePtr file,
                                  ContentLocation location, std::shared_ptr<ICopyContentFile> copyHandler,
                                  UnzipLimits limits = {}) {
    if (!file) co_return;
    const std::filesystem::path archive = file->FullName();
    UnzipWorker worker(archive, [limits](const std::filesystem::path& path, const std::atomic<bool>& cancel) {
        return UnzipProcess(path, limits, &cancel);
    });
    const auto started = std::chrono::steady_clock::now();
    bool cancelled = false;
    while (!worker.Finished()) {
        const auto waited = std::chrono::steady_clock::now() - started;
        if (!cancelled && waited >= limits.timeout) {
            engine::Log::Error("Unpacking " + archive.string() + " timed out; stopping it");
            worker.Cancel();
            cancelled = true;
        }
        if (cancelled && waited >= limits.timeout + limits.stopGrace) {
            engine::Log::Error("Unpacking " + archive.string() + " did not stop; left behind");
            co_return;
        }
        co_await engine::NextFrame{};
    }
    UnzipOutcome outcome = worker.Join();
    if (!outcome.error.empty()) {
        engine::Log::Warning("Voice archive " + archive.string() + ": " + outcome.error);
    }
    for (const std::string& entry : outcome.skipped) {
        engine::Log::Warning("Voice archive " + archive.string() + ": entry \"" + entry + "\" refused");
    }
    // Only a complete extraction lists its voices; an interrupted one keeps its archive for later.
    for (const std::filesystem::path& meta : outcome.voiceMetaFiles) {
        const std::string full = meta.lexically_normal().string();
        listings.RemoveEntry([&full](const std::shared_ptr<Listing>& queued) {
            return queued && queued->File &&
                   std::filesystem::path(queued->File->FullName()).lexically_normal().string() == full;
        });
        listings.Enqueue(std::make_shared<Listing>(location, std::make_shared<NormalFileHandle>(meta), copyHandler), 1);
    }
}

} // namespace qv
