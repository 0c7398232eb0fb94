#pragma once
// Turns the embedded engine's file of 16-bit little-endian samples into a new file of 32-bit
// floats (each sample / 32767 × gain) in the persistent data folder, named by a fresh GUID and
// ".raw". The engine's file may still be growing: Poll converts what is there so far, so most of a
// line is converted while the engine is still speaking; Finish converts the rest once the engine
// is done. A byte left over at the end of a read waits for its pair, so how the file arrives
// never shows in the result.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class EngineSampleConverter {
public:
    EngineSampleConverter(std::string enginePath, float gain);
    EngineSampleConverter(const EngineSampleConverter&) = delete;
    EngineSampleConverter& operator=(const EngineSampleConverter&) = delete;
    // An unfinished conversion leaves no output behind.
    ~EngineSampleConverter();

    // Converts whatever the engine added since the last call; nothing while its file is missing.
    // Calls closer together than 0.2 ms do nothing: reading a file at every turn of a busy loop
    // slows down the engine writing it.
    void Poll();
    // The engine's file is complete: converts the rest, deletes the engine's file and answers the
    // new file's path. Empty, with nothing left behind, when there was no engine file or the new
    // one could not be written.
    std::string Finish();
    // The conversion of each sample: s / 32767 x gain.
    static void ToFloats(const std::int16_t* samples, std::size_t count, float gain, float* out);
    // The new file, which grows as the engine's does, from the first Poll that found the engine's
    // file; empty before. Removed again when the conversion fails or is abandoned.
    const std::string& OutputPath() const { return outPath_; }

private:
    void Convert();
    void Fail(const std::string& why);
    void CloseFiles();

    std::string enginePath_;
    std::string outPath_;
    float gain_;
    int in_ = -1;
    int out_ = -1;
    bool failed_ = false;
    bool finished_ = false;
    std::vector<char> bytes_;
    std::size_t carried_ = 0; // a byte of the previous read still waiting for its pair
    std::vector<float> floats_;
    std::chrono::steady_clock::time_point lastPoll_{};
};

} // namespace qv
