/*
 * Parses archives from bytes, hands out their assets and keeps the objects made from them. Loading
 * goes from the file or memory entry points through Parse, which checks the header, the table and
 * each payload before an archive is returned, and then Track lists it for GetAllLoadedArchives.
 * The asynchronous forms do the same on a worker and deliver through a State shared with the
 * request. Each archive guards its assets and registry with its own mutex, while the process-wide
 * list has another; the two are not held together. Unload callbacks run with neither held, so they
 * may call back into the archive.
 */
#include "engine/AssetArchive.h"

#include "engine/Log.h"
#include "engine/Worker.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

namespace engine {

namespace {

// Guards the list in Tracked(), whose users must hold it. Both are function-local statics, so they
// are built on first use, whatever the order in which other globals start up.
std::mutex& TrackMutex() {
    static std::mutex m;
    return m;
}

// Weak references, so being listed does not keep an archive alive.
std::vector<std::weak_ptr<AssetArchive>>& Tracked() {
    static std::vector<std::weak_ptr<AssetArchive>> archives;
    return archives;
}

// Bounds-checked little-endian reading of the header and table.
class Reader {
public:
    // Borrows both the bytes and the name; in Parse both outlive the reader.
    Reader(std::span<const std::uint8_t> bytes, const std::string& archive) : bytes_(bytes), archive_(archive) {}

    std::size_t Position() const { return pos_; }
    // Cannot wrap, because pos_ stays within the span: reads go through Need or check their own
    // limit, and Parse verifies the end it gives to Limit.
    std::size_t Remaining() const { return bytes_.size() - pos_; }

    // Little-endian, for widths up to 8: the bytes 34 12 read as 0x1234.
    std::uint64_t Unsigned(std::size_t width, const char* what) {
        Need(width, what);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < width; ++i) v |= static_cast<std::uint64_t>(bytes_[pos_ + i]) << (8 * i);
        pos_ += width;
        return v;
    }

    // The archive size is the one field stored highest byte first.
    std::uint64_t BigEndian64(const char* what) {
        Need(8, what);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < 8; ++i) v = (v << 8) | bytes_[pos_ + i];
        pos_ += 8;
        return v;
    }

    // A NUL-terminated text of at most kMaxHeaderText bytes; the NUL is skipped.
    std::string CText(const char* what) {
        // The extra byte leaves room for the NUL, so a text of exactly kMaxHeaderText bytes is
        // still accepted.
        const std::size_t limit = std::min(Remaining(), AssetArchive::kMaxHeaderText + 1);
        for (std::size_t i = 0; i < limit; ++i) {
            if (bytes_[pos_ + i] == 0) {
                std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), i);
                pos_ += i + 1;
                return s;
            }
        }
        // No NUL was found. If the full allowance was searched, the text is too long; otherwise
        // the data ended first.
        if (limit > AssetArchive::kMaxHeaderText) Fail(std::string(what) + " is too long");
        Fail(std::string("truncated ") + what);
    }

    // Later reads stop at the archive's own end; what lies after it is not ours.
    void Limit(std::size_t end) { bytes_ = bytes_.first(end); }

    // Copies the bytes as they are, NULs included; Parse tests asset names for those itself.
    std::string Text(std::size_t length, const char* what) {
        Need(length, what);
        std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
        pos_ += length;
        return s;
    }

    [[noreturn]] void Fail(const std::string& message) const {
        throw AssetArchiveError("asset archive '" + archive_ + "': " + message);
    }

private:
    void Need(std::size_t n, const char* what) const {
        // Compares with what is left instead of adding n to the position, as that sum could
        // overflow for a huge n.
        if (n > Remaining()) Fail(std::string("truncated ") + what);
    }

    std::span<const std::uint8_t> bytes_;
    const std::string& archive_;
    std::size_t pos_ = 0;
};

std::uint32_t Crc(std::span<const std::uint8_t> bytes) {
    // This call returns zlib's starting value, which is also the result for an empty asset.
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes a 32-bit length; feed large assets in pieces.
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Each piece is at most 1 GiB, which fits zlib's length type. Passing the running value
        // back in gives the same result as one pass: 2.5 GiB goes in as 1, 1 and 0.5.
        const std::size_t n = std::min<std::size_t>(bytes.size() - done, 1u << 30);
        crc = crc32(crc, bytes.data() + done, static_cast<uInt>(n));
        done += n;
    }
    return static_cast<std::uint32_t>(crc);
}

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
    std::error_code ec;
    // With an error code the test does not throw; a missing path and a directory both come back
    // false.
    if (!std::filesystem::is_regular_file(path, ec)) {
        throw AssetArchiveError("asset archive '" + path.string() + "': no such file");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AssetArchiveError("asset archive '" + path.string() + "': cannot be opened");
    // The extra parentheses around the first iterator stop the line from being read as a function
    // declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw AssetArchiveError("asset archive '" + path.string() + "': read error");
    return bytes;
}

} // namespace

// ---- loading -------------------------------------------------------------------------------

AssetArchivePtr AssetArchive::Parse(std::span<const std::uint8_t> bytes, std::string archiveName) {
    Reader r(bytes, archiveName);
    if (bytes.size() < sizeof kMagic) r.Fail("too short for a header (" + std::to_string(bytes.size()) + " bytes)");
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) r.Fail("not an asset archive (bad magic)");
    // The magic has been compared already; this read only moves the reader past it.
    r.Text(sizeof kMagic, "magic");
    const auto version = r.Unsigned(2, "version");
    if (version != kVersion) r.Fail("unsupported version " + std::to_string(version));
    const auto flags = r.Unsigned(2, "flags");
    if (flags != 0) r.Fail("unknown flags " + std::to_string(flags));
    // The two texts are checked for length and ending, then dropped. They must be read because the
    // fields after them have no fixed position.
    r.CText("maker text");
    r.CText("revision text");
    const auto archiveSize = r.BigEndian64("archive size");
    // Only a size beyond the input is refused. A smaller one is allowed, and the bytes after it
    // are ignored.
    if (archiveSize > bytes.size()) {
        r.Fail("archive size " + std::to_string(archiveSize) + " runs past the end (" + std::to_string(bytes.size()) + " bytes)");
    }
    // The 12 bytes are the 4-byte count and the 8-byte table size still to come. Checking them
    // here also ensures that Limit does not cut the span short of the current position.
    const std::size_t fieldsEnd = r.Position() + 12;
    if (archiveSize < fieldsEnd) r.Fail("archive size " + std::to_string(archiveSize) + " is shorter than its header");
    r.Limit(static_cast<std::size_t>(archiveSize));
    const auto count = r.Unsigned(4, "asset count");
    if (count > kMaxAssets) r.Fail("asset count " + std::to_string(count) + " is too large");
    const auto tableSize = r.Unsigned(8, "table size");
    if (tableSize > r.Remaining()) r.Fail("table size " + std::to_string(tableSize) + " runs past the end");
    // Each table entry takes at least 22 bytes, so the count cannot promise more than the table holds.
    if (count * 22 > tableSize) r.Fail("asset count " + std::to_string(count) + " does not fit the table");

    const std::size_t tableEnd = r.Position() + static_cast<std::size_t>(tableSize);
    // The data begins right after the table and ends with the archive; asset offsets count from
    // its start.
    const std::span<const std::uint8_t> data =
        bytes.first(static_cast<std::size_t>(archiveSize)).subspan(tableEnd);

    auto archive = AssetArchivePtr(new AssetArchive());
    archive->name_ = archiveName;
    archive->assets_.reserve(static_cast<std::size_t>(count));
    // Assets lie in table order without sharing bytes, so together they never claim more than the
    // data holds: each one's bytes are copied out.
    std::uint64_t previousEnd = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        ArchiveAsset asset;
        const auto nameLength = r.Unsigned(2, "name length");
        if (nameLength == 0) r.Fail("asset " + std::to_string(i) + " has an empty name");
        if (nameLength > kMaxNameLength) r.Fail("asset " + std::to_string(i) + " name is too long");
        asset.name = r.Text(static_cast<std::size_t>(nameLength), "name");
        if (asset.name.find('\0') != std::string::npos) r.Fail("asset " + std::to_string(i) + " name holds a NUL");
        const auto typeLength = r.Unsigned(2, "type length");
        if (typeLength > kMaxNameLength) r.Fail("asset '" + asset.name + "' type is too long");
        asset.type = r.Text(static_cast<std::size_t>(typeLength), "type");
        const auto offset = r.Unsigned(8, "offset");
        const auto size = r.Unsigned(8, "size");
        const auto crc = static_cast<std::uint32_t>(r.Unsigned(4, "checksum"));
        // The reader stops at the archive's end, not the table's, so an entry can run on into the
        // data. This catches that before its offset and size are used.
        if (r.Position() > tableEnd) r.Fail("table entry of '" + asset.name + "' runs past the table");
        // Written as a subtraction because offset + size could wrap. With 100 data bytes, offset
        // 90 and size 20 fail as only 10 are left, while offset 100 with size 0 passes.
        if (offset > data.size() || size > data.size() - offset) {
            r.Fail("asset '" + asset.name + "' lies outside the data (offset " + std::to_string(offset) + ", size " +
                   std::to_string(size) + ", data " + std::to_string(data.size()) + ")");
        }
        // Gaps between assets are allowed: after an asset ending at 10, offsets 10 and 15 are fine
        // and 9 is refused.
        if (offset < previousEnd) {
            r.Fail("asset '" + asset.name + "' overlaps the asset before it or lies before it (offset " +
                   std::to_string(offset) + ", previous end " + std::to_string(previousEnd) + ")");
        }
        // Cannot overflow, since the range was just shown to lie within the data.
        previousEnd = offset + size;
        const auto payload = data.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
        if (Crc(payload) != crc) r.Fail("asset '" + asset.name + "' fails its checksum");
        asset.bytes.assign(payload.begin(), payload.end());
        // The index is the position the asset takes in the push below. The name is copied into the
        // index first, because that push moves the asset away.
        if (!archive->index_.emplace(asset.name, archive->assets_.size()).second) {
            r.Fail("asset name '" + asset.name + "' appears twice");
        }
        archive->assets_.push_back(std::move(asset));
    }
    // The entries must fill the table exactly. Position cannot be beyond tableEnd here, so the
    // difference does not wrap.
    if (r.Position() != tableEnd) r.Fail("table holds " + std::to_string(tableEnd - r.Position()) + " stray bytes");
    return archive;
}

// Clears out entries of destroyed archives on each call, so the list does not grow with every
// archive ever loaded.
void AssetArchive::Track(const AssetArchivePtr& archive) {
    std::lock_guard lock(TrackMutex());
    auto& tracked = Tracked();
    std::erase_if(tracked, [](const std::weak_ptr<AssetArchive>& w) { return w.expired(); });
    tracked.push_back(archive);
}

// A failed parse throws before Track, so only complete archives are listed. Parse copies the
// payloads, so the caller's bytes are needed only during the call.
AssetArchivePtr AssetArchive::LoadFromMemory(std::span<const std::uint8_t> bytes, std::string archiveName) {
    auto archive = Parse(bytes, std::move(archiveName));
    Track(archive);
    return archive;
}

AssetArchivePtr AssetArchive::LoadFromFile(const std::filesystem::path& path) {
    const auto bytes = ReadWholeFile(path);
    return LoadFromMemory(bytes, path.string());
}

AssetArchivePtr AssetArchive::TryLoadFromMemory(std::span<const std::uint8_t> bytes, std::string archiveName,
                                                std::string* error) {
    // Turns any standard exception, running out of memory included, into null. The error text is
    // written only on failure and is otherwise left as it was.
    try {
        return LoadFromMemory(bytes, std::move(archiveName));
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

AssetArchivePtr AssetArchive::TryLoadFromFile(const std::filesystem::path& path, std::string* error) {
    try {
        return LoadFromFile(path);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

std::vector<AssetArchivePtr> AssetArchive::GetAllLoadedArchives() {
    std::lock_guard lock(TrackMutex());
    std::vector<AssetArchivePtr> out;
    for (const auto& w : Tracked()) {
        // An archive whose last owner has gone fails to lock and is skipped. The returned pointers
        // keep the others alive.
        if (auto a = w.lock()) out.push_back(std::move(a));
    }
    return out;
}

// Does not run onUnload callbacks; these run when an entry is replaced, released as unused, or
// unloaded with its objects.
AssetArchive::~AssetArchive() = default;

// ---- assets --------------------------------------------------------------------------------

std::vector<std::string> AssetArchive::GetAllAssetNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    names.reserve(assets_.size());
    for (const auto& a : assets_) names.push_back(a.name);
    return names;
}

std::size_t AssetArchive::AssetCount() const {
    std::lock_guard lock(mutex_);
    return assets_.size();
}

bool AssetArchive::Contains(std::string_view name) const { return FindAsset(name) != nullptr; }

// The lock covers only the lookup. The pointer refers to the archive's own storage, which Unload
// clears, so it must not be used across an unload.
const ArchiveAsset* AssetArchive::FindAsset(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &assets_[it->second];
}

// A missing asset gives nullopt and an empty one gives an empty text. The result is a copy and
// does not depend on the archive.
std::optional<std::string> AssetArchive::LoadText(std::string_view name) const {
    const ArchiveAsset* a = FindAsset(name);
    if (!a) return std::nullopt;
    return std::string(a->bytes.begin(), a->bytes.end());
}

std::optional<std::vector<std::uint8_t>> AssetArchive::LoadBytes(std::string_view name) const {
    const ArchiveAsset* a = FindAsset(name);
    if (!a) return std::nullopt;
    return a->bytes;
}

// ---- loaded objects ------------------------------------------------------------------------

void AssetArchive::RegisterObject(const std::string& name, std::shared_ptr<void> object, std::function<void()> onUnload) {
    // Declared outside the locked block so that the replaced object's callback and destructor run
    // after the mutex is released; either may call back into this archive.
    LoadedObject previous;
    {
        std::lock_guard lock(mutex_);
        auto& slot = objects_[name];
        previous = std::exchange(slot, LoadedObject{std::move(object), std::move(onUnload)});
    }
    if (previous.onUnload) previous.onUnload();
}

// The stored type is not recorded, so the name must tell the caller what the pointer is. Null when
// nothing is registered.
std::shared_ptr<void> AssetArchive::GetLoadedObject(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(name);
    return it == objects_.end() ? nullptr : it->second.object;
}

std::size_t AssetArchive::LoadedObjectCount() const {
    std::lock_guard lock(mutex_);
    return objects_.size();
}

std::size_t AssetArchive::ReleaseUnusedObjects() {
    std::vector<LoadedObject> released;
    {
        std::lock_guard lock(mutex_);
        for (auto it = objects_.begin(); it != objects_.end();) {
            // A count of 1 means the registry is the only owner, and 0 is an entry registered with
            // a null object. One pass does not follow chains: a texture held by a released
            // material still counts 2 here and goes only on a later call.
            if (it->second.object.use_count() <= 1) {
                released.push_back(std::move(it->second));
                it = objects_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Callbacks run unlocked and before the objects are destroyed, which happens when the vector
    // goes at the return.
    for (auto& r : released) {
        if (r.onUnload) r.onUnload();
    }
    return released.size();
}

void AssetArchive::Unload(bool unloadAllLoadedObjects) {
    std::map<std::string, LoadedObject, std::less<>> objects;
    {
        std::lock_guard lock(mutex_);
        // A second call does nothing, so callbacks run at most once however many callers unload
        // the archive.
        if (unloaded_) return;
        unloaded_ = true;
        assets_.clear();
        assets_.shrink_to_fit();
        index_.clear();
        // The registry is moved to a local, so callbacks can run without the lock and the objects
        // still exist while they do.
        objects.swap(objects_);
    }
    {
        std::lock_guard lock(TrackMutex());
        // Drops this archive together with any that are already destroyed.
        std::erase_if(Tracked(), [this](const std::weak_ptr<AssetArchive>& w) {
            auto a = w.lock();
            return !a || a.get() == this;
        });
    }
    // The flag decides only whether callbacks run. In both cases the archive's references go at
    // the end of this method, and an object lives on if someone else holds it.
    if (unloadAllLoadedObjects) {
        for (auto& [name, entry] : objects) {
            if (entry.onUnload) entry.onUnload();
        }
    }
}

bool AssetArchive::IsUnloaded() const {
    std::lock_guard lock(mutex_);
    return unloaded_;
}

// ---- asynchronous loads --------------------------------------------------------------------

struct AssetArchiveRequest::State {
    // Guards the result fields below. The request and the worker share the state, so an abandoned
    // worker can still finish after the request is gone.
    mutable std::mutex mutex;
    bool done = false;
    bool abandoned = false;
    AssetArchivePtr archive;
    std::string error;
    std::unique_ptr<Worker> worker;
};

AssetArchiveRequest::AssetArchiveRequest() : state_(std::make_shared<State>()) {}

AssetArchiveRequest::~AssetArchiveRequest() {
    if (state_->worker) state_->worker->Join();  // no wait once abandoned: the worker is detached
}

bool AssetArchiveRequest::IsDone() const {
    std::lock_guard lock(state_->mutex);
    return state_->done;
}

void AssetArchiveRequest::Wait() {
    // Joins without holding the mutex, because the worker needs it in Finish and the two would
    // otherwise wait on each other.
    if (state_->worker) state_->worker->Join();
}

// Gives up the result whether or not the load has ended. If it has, the archive is taken and
// unloaded here; if not, Finish sees the flag and unloads it. The mutex ensures that just one of
// the two does so.
void AssetArchiveRequest::Abandon() {
    AssetArchivePtr made;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->abandoned) return;
        state_->abandoned = true;
        made = std::move(state_->archive);
        // Only an unfinished worker is detached, so that the destructor does not wait for it.
        if (!state_->done && state_->worker) state_->worker->Detach();
    }
    if (made) made->Unload(true);
}

bool AssetArchiveRequest::IsAbandoned() const {
    std::lock_guard lock(state_->mutex);
    return state_->abandoned;
}

// Null until the load is done, after a failure, and once abandoned.
AssetArchivePtr AssetArchiveRequest::Archive() const {
    std::lock_guard lock(state_->mutex);
    return state_->archive;
}

std::string AssetArchiveRequest::Error() const {
    std::lock_guard lock(state_->mutex);
    return state_->error;
}


namespace {

std::mutex& HookMutex() {
    static std::mutex m;
    return m;
}

std::function<void()>& HookSlot() {
    static std::function<void()> hook;
    return hook;
}

// Returns a copy, so the hook runs without the lock and replacing it does not disturb a call in
// progress.
std::function<void()> AsyncParseHook() {
    std::lock_guard lock(HookMutex());
    return HookSlot();
}

// Sets done, the error and the archive under one lock, so whoever sees IsDone() true also finds
// the result in place.
void Finish(AssetArchiveRequest::State& state, AssetArchivePtr archive, std::string error) {
    {
        std::lock_guard lock(state.mutex);
        state.done = true;
        state.error = std::move(error);
        if (!state.abandoned) {
            state.archive = std::move(archive);
            return;
        }
    }
    // Nobody will take it.
    if (archive) archive->Unload(true);
}

} // namespace

void AssetArchive::SetAsyncParseHookForTesting(std::function<void()> hook) {
    std::lock_guard lock(HookMutex());
    HookSlot() = std::move(hook);
}

// The worker captures the state and not the request: the request's destructor joins the worker, so
// a worker owning the request could end up joining itself.
AssetArchiveRequestPtr AssetArchive::LoadFromFileAsync(const std::filesystem::path& path) {
    auto request = AssetArchiveRequestPtr(new AssetArchiveRequest());
    std::shared_ptr<AssetArchiveRequest::State> state = request->state_;
    state->worker = std::make_unique<Worker>([state, path] {
        std::string error;
        AssetArchivePtr archive = TryLoadFromFile(path, &error);
        Finish(*state, std::move(archive), std::move(error));
    });
    return request;
}

AssetArchiveRequestPtr AssetArchive::LoadFromMemoryAsync(std::vector<std::uint8_t> bytes, std::string archiveName) {
    auto request = AssetArchiveRequestPtr(new AssetArchiveRequest());
    std::shared_ptr<AssetArchiveRequest::State> state = request->state_;
    // The bytes and the name move into the worker, so nothing of the caller's has to outlive this
    // call.
    state->worker = std::make_unique<Worker>([state, bytes = std::move(bytes), archiveName = std::move(archiveName)] {
        std::string error;
        // Runs on the worker just before parsing, which lets a test hold a load unfinished.
        // LoadFromFileAsync does not call it.
        if (auto hook = AsyncParseHook()) hook();
        AssetArchivePtr archive = TryLoadFromMemory(bytes, archiveName, &error);
        Finish(*state, std::move(archive), std::move(error));
    });
    return request;
}

} // namespace engine
