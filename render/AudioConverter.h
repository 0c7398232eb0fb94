#pragma once
// Turns an imported audio file (anything the native side reads) into a 44100 Hz 16-bit WAV
// through "quorvanecapture". Blocks the calling thread. A result of 0 or more is success.
#include "host/files/IFileHandle.h"

#include <string>

namespace qv {

class AudioConverter {
public:
    static int ConvertAudioToWav(const std::string& inputFile, const std::string& outputFile, bool mono);
    static int ConvertAudioToWav(const IFileHandle& inputfile, const IFileHandle& outputfile, bool mono);
};

} // namespace qv
