#include "contentfile/EngineAudioNode.h"

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "contentfile/EngineRootNode.h"
#include "engine/Log.h"
#include "engine/Worker.h"
#include "engine/JsonParse.h"
#include "host/files/FilePaths.h"
#include "render/audio/AudioDecoder.h"
#include "render/audio/BufferedAudioPlayer.h"
#include "render/audio/StreamedAudioPlayer.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Shared by every audio node; main thread only.
std::array<char, EngineAudioNode::COPY_BUFFER_SIZE> COPY_BUFFER;

// "true"/"false" in any letter case with blanks around; a JSON boolean counts as its text.
std::optional<bool> ParseBool(const engine::Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (!value.is_string()) return std::nullopt;
    std::string text = value.get<std::string>();
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text == "true") return true;
    if (text == "false") return false;
    return std::nullopt;
}

std::string TextOf(const engine::Json& meta, const char* key) {
    auto it = meta.find(key);
    if (it == meta.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

std::uint32_t RandomId() {
    static std::mt19937 generator{std::random_device{}()};
    return static_cast<std::uint32_t>(generator() & 0x7FFFFFFFu);
}

// Decoder ids are process-wide: two files may carry the same node id, so a taken one is replaced.
std::uint32_t FreeDecoderId(std::uint32_t preferred) {
    std::uint32_t id = preferred;
    while (AudioDecoder::IsActive(id)) id = RandomId();
    return id;
}

// Node ids repeat across files, so the cache name also carries the process and a load serial.
std::string NewCachePath(std::uint32_t referenceID) {
    static std::atomic<std::uint64_t> serial{0};
    const fs::path folder = FilePaths::TemporaryCachePath();
    std::error_code ec;
    fs::create_directories(folder, ec);
    return (folder / (std::to_string(referenceID) + "-" + std::to_string(::getpid()) + "-" +
                      std::to_string(++serial) + ".ogg"))
        .string();
}

// Deletes cache files that were locked when their node went away, polling off the main thread.
class LockedFileDeleter {
public:
    static LockedFileDeleter& Shared() {
        static auto* deleter = new LockedFileDeleter();  // never destroyed: its worker may outlive exit
        return *deleter;
    }

    void Add(std::string path) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(path));
        if (running_) return;
        running_ = true;
        if (worker_) worker_->Join();  // the previous run has ended (running_ was false)
        worker_ = std::make_unique<engine::Worker>([this] { Run(); });
    }

    std::size_t Pending() {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }

private:
    void Run() {
        using namespace std::chrono_literals;
        for (;;) {
            std::vector<std::string> paths;
            {
                std::lock_guard lock(mutex_);
                if (pending_.empty()) {
                    running_ = false;
                    return;
                }
                paths = pending_;
            }
            std::vector<std::string> done;
            for (const std::string& path : paths) {
                if (EngineAudioNode::IsFileLocked(path)) continue;
                std::error_code ec;
                fs::remove(path, ec);
                done.push_back(path);
            }
            {
                std::lock_guard lock(mutex_);
                for (const std::string& path : done) std::erase(pending_, path);
                if (pending_.empty()) {
                    running_ = false;
                    return;
                }
            }
            std::this_thread::sleep_for(200ms);
        }
    }

    std::mutex mutex_;
    std::vector<std::string> pending_;
    bool running_ = false;
    std::unique_ptr<engine::Worker> worker_;
};

} // namespace

EngineAudioNode::EngineAudioNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::AUDIO, referenceID) {}

EngineAudioNode::~EngineAudioNode() {
    if (audioPlayer_) {
        audioPlayer_->Destroy();
        audioPlayer_.reset();
    }
    ReleaseCacheFile();
}

void EngineAudioNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode,
                                  const ResponsePtr& resourceResponse, PostInstallActions&, bool) {
    if (isDeserialized_) return;
    const auto record = GetRecord(dataBlocks);
    if (!record) {
        isDeserialized_ = true;
        return;
    }
    resourceResponse_ = resourceResponse;

    engine::Json meta;
    try {
        const auto& bytes = record->GetMetaData();
        meta = bytes ? engine::ParseJson(bytes->begin(), bytes->end()) : engine::Json();
    } catch (const engine::Json::exception& e) {
        Fail(std::string("audio metadata is not JSON: ") + e.what());
    }
    if (!meta.is_object()) Fail("audio metadata is not a JSON object");
    fieldName_ = TextOf(meta, "fieldName");
    audioPlayerName_ = TextOf(meta, "name");
    const auto arrayItem = meta.contains("arrayItem") ? ParseBool(meta["arrayItem"]) : std::nullopt;
    const auto streamed = meta.contains("streamed") ? ParseBool(meta["streamed"]) : std::nullopt;
    if (!arrayItem) Fail("audio metadata has no boolean \"arrayItem\"");
    if (!streamed) Fail("audio metadata has no boolean \"streamed\"");
    arrayItem_ = *arrayItem;
    streamed_ = *streamed;
    if (auto it = meta.find("samples"); it != meta.end() && it->is_number_integer()) {
        samplesLength_ = it->get<std::int32_t>();
    }

    if (record->IsStreamed()) {
        auto* root = dynamic_cast<EngineRootNode*>(TopOf(parentNode ? parentNode : this));
        EngineRootNode::OpenedFile file = root ? root->OpenFile() : EngineRootNode::OpenedFile{};
        if (file.stream) {
            cachePath_ = NewCachePath(referenceID_);
            std::error_code ec;
            fs::remove(cachePath_, ec);
            file.stream->seekg(static_cast<std::streamoff>(record->GetStreamPosition()));
            std::uint64_t written = 0;
            {
                std::ofstream out(cachePath_, std::ios::binary | std::ios::trunc);
                if (out && *file.stream) written = CopyStream(*file.stream, out, record->GetStreamLength());
                // The last bytes reach the disk only at close: a failure there is a short cache too.
                out.close();
                if (out.fail()) written = 0;
            }
            if (written != record->GetStreamLength()) engine::Log::Error("Missmatch in ogg cache file!");
            BuildPlayer();
        }
    }
    StoreClip(true);
    isDeserialized_ = true;
}

std::uint64_t EngineAudioNode::CopyStream(std::istream& in, std::ostream& out, std::uint64_t length,
                                          const std::function<void(std::size_t)>& onStep) {
    std::uint64_t remaining = length;
    std::uint64_t written = 0;
    while (remaining > 0) {
        const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(remaining, COPY_BUFFER.size()));
        in.read(COPY_BUFFER.data(), want);
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        out.write(COPY_BUFFER.data(), got);
        if (!out) break;
        written += static_cast<std::uint64_t>(got);
        remaining -= static_cast<std::uint64_t>(got);
        if (onStep) onStep(static_cast<std::size_t>(got));
    }
    return written;
}

void EngineAudioNode::BuildPlayer() {
    playerID_ = FreeDecoderId(referenceID_);
    if (streamed_) {
        audioPlayer_ = std::make_unique<StreamedAudioPlayer>(playerID_, audioPlayerName_, cachePath_, samplesLength_);
    } else {
        audioPlayer_ = std::make_unique<BufferedAudioPlayer>(playerID_, audioPlayerName_, cachePath_, samplesLength_,
                                                             BUFFERED_DECODER_SIZE);
    }
}

void EngineAudioNode::StoreClip(bool firstTime) {
    if (!audioPlayer_ || !resourceResponse_ || !resourceResponse_->GetFieldDeserializer()) return;
    const std::any clip = audioPlayer_->GetAudioClip();
    FieldDeserializer& context = *resourceResponse_->GetFieldDeserializer();
    if (!arrayItem_) {
        context.SetField(fieldName_, clip);
    } else if (firstTime) {
        index_ = context.SetArrayItem(clip, -1);
    } else {
        context.SetArrayItem(clip, index_);
    }
}

const void* EngineAudioNode::GetObject() const {
    return audioPlayer_ ? audioPlayer_->GetAudioClip().get() : nullptr;
}

engine::AudioClipPtr EngineAudioNode::GetAudioClip() const {
    return audioPlayer_ ? audioPlayer_->GetAudioClip() : nullptr;
}

engine::AudioClipPtr EngineAudioNode::LoadAudioClip() {
    if (cachePath_.empty()) return nullptr;
    BufferedAudioPlayer player(FreeDecoderId(RandomId()), audioPlayerName_, cachePath_, samplesLength_,
                               samplesLength_);
    player.DestroyDecoder();
    return player.GetAudioClip();
}

void EngineAudioNode::Reconstruct() {
    engine::Log::Info("reconstruct audio node");
    if (cachePath_.empty()) return;
    if (audioPlayer_) {
        audioPlayer_->Destroy();
        audioPlayer_.reset();
    }
    BuildPlayer();
    StoreClip(false);
}

void EngineAudioNode::Destroy(bool editorMode) {
    if (audioPlayer_) {
        audioPlayer_->Destroy();
        audioPlayer_.reset();
    }
    ReleaseCacheFile();
    EngineNodeBase::Destroy(editorMode);
}

void EngineAudioNode::ReleaseCacheFile() {
    if (cachePath_.empty()) return;
    const std::string path = std::exchange(cachePath_, std::string());
    std::error_code ec;
    if (!fs::exists(path, ec)) return;
    // Never wait for a holder on the main thread: a locked file is left to the deleter's worker.
    if (IsFileLocked(path)) {
        LockedFileDeleter::Shared().Add(path);
        return;
    }
    fs::remove(path, ec);
}

bool EngineAudioNode::IsFileLocked(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return errno == EIO || errno == ETXTBSY || errno == EBUSY;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // closing drops the lock when it was taken
    return locked;
}

std::size_t EngineAudioNode::PendingCacheDeletions() { return LockedFileDeleter::Shared().Pending(); }

} // namespace qv
