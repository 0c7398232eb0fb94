#pragma once
// A voice of the embedded speech engine (Calyra). The engine speaks each line as 16-bit samples and
// reports the visemes it spoke; the voice turns the samples into 32-bit floats for the voice effect
// and the visemes into timed phonemes for the lip-sync model. The samples stay in memory: the line
// carries them (TTSLine::audio) as they come, and no file is written on the way.
#include "contentfile/PhonemeContainer.h"
#include "speech/TTSVoiceBase.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class CalyraAndroidTTS : public TTSVoiceBase {
public:
    // Gain applied when the engine's samples are converted.
    static constexpr float VOLUME_CALIBRATION = 0.7f;

    // The engine's voice name is the part of the meta "id" after its last dot (empty without a
    // dot). Loads the engine on first use and registers the voice folders.
    CalyraAndroidTTS(engine::Json voiceMeta, FileHandlePtr fileHandle, TTSEngineType engineType);

    // Validates, then takes the sample rate from the engine's "frequency"; false when the engine
    // does not have the voice.
    bool Initialize() override;
    engine::Routine GenerateTTS(std::string text, std::string cacheDir, TTSLinePtr line,
                                GenerateCallback onFinished) override;
    // The line's lip-sync channels, made from the engine's visemes on the engine's thread before it
    // ends the line; here they are put into the line, at once.
    engine::Routine GenerateAnimationData(std::string filePath, TTSLinePtr line) override;
    void Destroy() override {}
    // Deletes a downloaded voice's own folder and registers the voice folders anew.
    void DeleteFiles() override;
    void Shutdown() override;
    AnimationChannelListPtr GetAnimationData() const override { return animationData_; }
    // Empty: the lines' samples stay in memory (TTSLine::audio).
    std::string GetSampleDataPath() const override { return {}; }
    std::string GetSoxOutputPath() const override;
    // A packed voice is complete; an installed one needs its icon and every variation's icon.
    bool Validate() override;

    const std::string& calyraVoiceID() const { return calyraVoiceID_; }
    std::map<std::string, std::string> GetVoiceInfo(const std::string& voiceID) const;
    // Hz, or -1 when the engine does not describe the voice.
    int GetVoiceSampleRate(const std::string& voiceID) const;
    int GetVoiceChannelCount() const { return 1; }

    static bool IsEngineLoaded();
    // "sil" for 0 and anything outside 1 to 21.
    static std::string MapVisemeIndex(int viseme);
    // 8, 11, 16, 22 and 32 (kHz) to their rates; anything else 44100.
    static int FrequencyToSampleRate(int code);
    // Converts the engine's finished file into a new float file in the persistent data folder and
    // deletes the engine's file (EngineSampleConverter). Empty when there is no engine file or the
    // new one cannot be written.
    static std::string ConvertEngineOutput(const std::string& enginePath);

private:
    struct SpokenChannels;

    static void LoadCalyraPlugin();

    std::string calyraVoiceID_;
    AnimationChannelListPtr animationData_;
    // Channels of spoken lines not yet collected; a line that is gone takes its entry with it.
    std::vector<std::pair<std::weak_ptr<TTSLine>, AnimationChannelListPtr>> pendingChannels_;
};

} // namespace qv
