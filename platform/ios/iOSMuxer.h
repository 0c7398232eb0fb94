#pragma once
// The phone's video muxer bridge: it collects the input files, but no native muxing is started,
// so a run ends in its first step.
#include "engine/Routine.h"

#include <cstdint>
#include <map>
#include <string>

namespace qv {

class iOSMuxer {
public:
    // The last muxer made; cleared when its run ends or it goes.
    static inline iOSMuxer* Instance = nullptr;

    iOSMuxer() { Instance = this; }
    ~iOSMuxer() {
        if (Instance == this) Instance = nullptr;
    }
    iOSMuxer(const iOSMuxer&) = delete;
    iOSMuxer& operator=(const iOSMuxer&) = delete;

    // A missing file makes the muxer invalid; each index is taken once.
    void AddVideoFile(std::int32_t index, const std::string& videoFile);
    bool IsValid() const { return isValid && !videoFiles.empty(); }
    void SetFinished() { isFinished = true; }
    engine::Routine Start(std::string outputFile);
    static void MuxingCompletedCallback(const std::string& assetpath, const std::string& jsonData, bool status);

    bool isFinished = false;
    bool isValid = true;
    std::map<std::int32_t, std::string> videoFiles;
};

} // namespace qv
