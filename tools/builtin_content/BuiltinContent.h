#pragma once
// Everything the program ships in its packed assets: the living-room scene, two characters and an
// extra, two music loops, three sounds, two embedded-engine voices, the animator controllers, the
// animation metadata, the facial animations, a template manuscript that uses them all and the
// microphone calibration used before the user has one of their own. The files
// are laid out under the packed folders the catalogue lists; content files carry the CRC-32 of
// their bytes in their names.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/qcf/QcfWriter.h"

namespace qv::tools {

struct BuiltinFile {
    std::string path;  // relative to the packed-assets root, "/"-separated
    Bytes bytes;
};

class BuiltinContent {
public:
    // The content ids.
    static constexpr const char* kScene = "scene.livingroom";
    static constexpr const char* kFemaleActor = "actor.mira";
    static constexpr const char* kMaleActor = "actor.tomas";
    static constexpr const char* kExtra = "extra.neighbour";
    static constexpr const char* kWalkingExtra = "extra.passerby";
    static constexpr const char* kFemaleVoice = "voice.calyra.en-us";
    static constexpr const char* kMaleVoice = "voice.calyra.en-gb";
    static constexpr const char* kTemplate = "template.welcome";
    // The custom character that ships, baked from the shipped creator items (its file and
    // thumbnail are committed beside this writer, made by the baking tests).
    static constexpr const char* kShippedCharacterId = "5f2c8f36-3d4e-4b8a-9a51-6c0e2d7b1a01";
    static constexpr const char* kShippedCharacterName = "Arvid";
    // The shipped microphone calibration, where the program looks for it.
    static constexpr const char* kMicrophoneCalibration = "MicrophoneCalibrationData/Android/calibration.json";

    // Every file, in a fixed order; the same bytes on every call and machine.
    static std::vector<BuiltinFile> Files();
    // Replaces the content folders under root with Files() (other files stay).
    static void Write(const std::filesystem::path& root);
    // The folders Write owns.
    static const std::vector<std::string>& Folders();
};

} // namespace qv::tools
