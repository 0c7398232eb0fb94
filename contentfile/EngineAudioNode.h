#pragma once
// AUDIO: an Ogg Vorbis sound stored as a streamed record. The node copies the Ogg bytes into a cache
// file of its own, builds a player on it (streamed or buffered) and hands the player's clip to the
// parent's field or array slot. It keeps the player and the cache file until it is destroyed.
// Main thread only; streamed players decode on the audio thread.
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "contentfile/EngineNodeBase.h"
#include "engine/AudioClip.h"

namespace qv {

class AudioPlayerBase;

class EngineAudioNode : public EngineComponentNode {
public:
    static constexpr std::size_t COPY_BUFFER_SIZE = 8192;
    // Samples of the buffered player's decoder buffer.
    static constexpr int BUFFERED_DECODER_SIZE = 4096;

    EngineAudioNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    // A node that was never destroyed still releases its player and its cache file.
    ~EngineAudioNode() override;

    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    // The player's clip; null without a player.
    const void* GetObject() const override;
    engine::AudioClipPtr GetAudioClip() const;
    // A new clip holding every sample of the cache file, owned by the caller; null without a cache file.
    engine::AudioClipPtr LoadAudioClip();
    // Rebuilds the player and stores its new clip where the first one went.
    void Reconstruct() override;
    void Destroy(bool editorMode) override;
    const char* NodeClassName() const override { return "EngineAudioNode"; }

    const std::string& CachePath() const { return cachePath_; }
    const std::string& FieldName() const { return fieldName_; }
    const std::string& AudioPlayerName() const { return audioPlayerName_; }
    bool Streamed() const { return streamed_; }
    bool ArrayItem() const { return arrayItem_; }
    std::int32_t SamplesLength() const { return samplesLength_; }
    int Index() const { return index_; }
    AudioPlayerBase* GetAudioPlayer() const { return audioPlayer_.get(); }

    // True when the file is held exclusively elsewhere or cannot be opened for an input/output
    // error; false after opening (and closing) it, and for a file that is not there.
    static bool IsFileLocked(const std::string& file);
    // Copies `length` bytes in steps of at most COPY_BUFFER_SIZE; a read that gives nothing ends the
    // copy. Returns the bytes written; onStep gets each step's size.
    static std::uint64_t CopyStream(std::istream& in, std::ostream& out, std::uint64_t length,
                                    const std::function<void(std::size_t)>& onStep = {});
    // Cache files that were still locked when their node went away: a worker deletes them once
    // they are free. The count of those not deleted yet.
    static std::size_t PendingCacheDeletions();

private:
    void BuildPlayer();
    void StoreClip(bool firstTime);
    void ReleaseCacheFile();

    std::unique_ptr<AudioPlayerBase> audioPlayer_;
    std::string cachePath_;
    std::string fieldName_;
    std::string audioPlayerName_;
    bool streamed_ = false;
    bool arrayItem_ = false;
    std::int32_t samplesLength_ = 0;
    ResponsePtr resourceResponse_;
    int index_ = 0;
    std::uint32_t playerID_ = 0;
};

} // namespace qv
