/*
 * Produces the whole built-in content set and writes it below a root folder. Files builds
 * everything in memory as pairs of relative path and bytes: scene, actors, audio, voices, a
 * ready-made character read from disk, a template play, animation archives and the creator's
 * items. Write then clears the top folders and stores the list. The files refer to each other by
 * id, so the constants of BuiltinContent and the literal ids in the template have to agree with
 * what Files adds.
 */
#include "tools/builtin_content/BuiltinContent.h"
#include "tools/builtin_content/CreatorItemSet.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <zlib.h>

#include "engine/Image.h"
#include "engine/Json.h"
#include "engine/PngCodec.h"
#include "tools/builtin_content/AnimationContent.h"
#include "tools/builtin_content/AudioContent.h"
#include "tools/builtin_content/HumanoidActor.h"
#include "tools/builtin_content/RoomScene.h"
#include "tools/qcf/QcfBytes.h"

namespace qv::tools {
namespace {

using engine::Color;
using engine::Json;

// Puts the CRC-32 of the bytes into the name as a decimal number, as in folder/id.123456.qcf, so
// changed content nearly always gets a new file name. The cast to 32 bits does not lose anything,
// as zlib's uLong may be wider than the checksum.
std::string Checksummed(const std::string& folder, const std::string& id, const Bytes& bytes) {
    const uLong crc = crc32(0L, bytes.data(), static_cast<uInt>(bytes.size()));
    return folder + "/" + id + "." + std::to_string(static_cast<std::uint32_t>(crc)) + ".qcf";
}

Bytes JsonBytes(const Json& j) { return TextBytes(j.dump(2) + "\n"); }

ActorLook Mira() {
    ActorLook l;
    l.id = BuiltinContent::kFemaleActor;
    l.displayName = "Mira";
    l.gender = "female";
    l.voice = BuiltinContent::kFemaleVoice;
    l.height = 0.96f;
    l.build = 0.9f;
    l.skirt = true;
    l.longHair = true;
    l.longSleeves = false;
    l.skin = Color(0.93f, 0.76f, 0.64f);
    l.hair = Color(0.45f, 0.22f, 0.1f);
    // This shirt colour is repeated by hand in the badge of the voice Lena and in the left figure
    // of the thumbnail. A new colour has to be entered in all three places to keep them alike.
    l.shirt = Color(0.85f, 0.3f, 0.35f);
    l.trousers = Color(0.2f, 0.25f, 0.45f);
    l.shoes = Color(0.15f, 0.1f, 0.1f);
    l.lips = Color(0.78f, 0.35f, 0.38f);
    l.iris = Color(0.25f, 0.5f, 0.3f);
    return l;
}

ActorLook Tomas() {
    ActorLook l;
    l.id = BuiltinContent::kMaleActor;
    l.displayName = "Tomas";
    l.gender = "male";
    l.voice = BuiltinContent::kMaleVoice;
    l.height = 1.04f;
    l.build = 1.08f;
    l.skin = Color(0.72f, 0.52f, 0.38f);
    l.hair = Color(0.12f, 0.1f, 0.09f);
    // Also used for the badge of the voice Owen and for the thumbnail's right figure, each with
    // its own copy of the numbers.
    l.shirt = Color(0.3f, 0.55f, 0.4f);
    l.trousers = Color(0.35f, 0.3f, 0.25f);
    l.shoes = Color(0.25f, 0.15f, 0.08f);
    l.lips = Color(0.62f, 0.38f, 0.33f);
    l.iris = Color(0.3f, 0.2f, 0.1f);
    return l;
}

ActorLook Neighbour() {
    ActorLook l;
    l.id = BuiltinContent::kExtra;
    l.displayName = "Neighbour";
    l.gender = "male";
    // Marks the look as an extra. No voice is set for either extra, and Files places both under
    // extracharacters instead of characters.
    l.extra = true;
    l.height = 0.98f;
    l.skin = Color(0.85f, 0.68f, 0.55f);
    l.hair = Color(0.6f, 0.6f, 0.58f);
    l.shirt = Color(0.55f, 0.5f, 0.7f);
    l.trousers = Color(0.25f, 0.25f, 0.28f);
    l.shoes = Color(0.1f, 0.1f, 0.1f);
    l.lips = Color(0.7f, 0.45f, 0.42f);
    l.iris = Color(0.3f, 0.4f, 0.6f);
    return l;
}

ActorLook Passerby() {
    ActorLook l;
    l.id = BuiltinContent::kWalkingExtra;
    l.displayName = "Passer-by";
    l.gender = "female";
    l.extra = true;
    l.height = 0.94f;
    l.skirt = true;
    l.longHair = true;
    l.skin = Color(0.6f, 0.42f, 0.3f);
    l.hair = Color(0.1f, 0.08f, 0.07f);
    l.shirt = Color(0.9f, 0.75f, 0.3f);
    l.trousers = Color(0.3f, 0.3f, 0.35f);
    l.shoes = Color(0.3f, 0.15f, 0.1f);
    l.lips = Color(0.6f, 0.32f, 0.3f);
    l.iris = Color(0.25f, 0.15f, 0.1f);
    return l;
}

Json VoiceMeta(const std::string& id, const std::string& name, const std::string& gender, const std::string& language,
               float pitch) {
    // The variations are offsets from the base pitch: 300 gives 300, 500 and 100, while -100 gives
    // -100, 100 and -300. The icon is a bare file name; Files puts the picture into a folder named
    // like the voicemeta file.
    return {{"id", id},
            {"engine", "calyra"},
            {"name", name},
            {"gender", gender},
            {"language", language},
            {"icon", "icon.png"},
            {"variations", {{{"id", "default"}, {"pitch", pitch}, {"bass", 0}, {"treble", 0}, {"icon", "icon.png"}},
                            {{"id", "bright"}, {"pitch", pitch + 200}, {"bass", -2}, {"treble", 3}, {"icon", "icon.png"}},
                            {{"id", "deep"}, {"pitch", pitch - 200}, {"bass", 3}, {"treble", -2}, {"icon", "icon.png"}}}},
            {"sounds", Json::array()}};
}

// A round badge in the voice's colour.
Bytes Badge(const Color& colour, int size) {
    engine::Image image(size, size);
    // The radius is a little under half the size, which leaves a margin: at size 64 it is 28.8
    // around a centre of 32, so 3.2 pixels stay free on each side.
    const float r = static_cast<float>(size) * 0.45f, c = static_cast<float>(size) * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Adding 0.5 measures from the pixel's centre, which makes the disc symmetric in the
            // square.
            const float dx = static_cast<float>(x) + 0.5f - c, dy = static_cast<float>(y) + 0.5f - c;
            // Comparing squares avoids a root for each pixel. Pixels outside become fully
            // transparent, so the badge appears round on top of other colours.
            const bool in = dx * dx + dy * dy <= r * r;
            image.SetPixel(x, y, in ? engine::Color32(colour) : engine::Color32(0, 0, 0, 0));
        }
    }
    return engine::PngCodec::Encode(image);
}

Json Instruction(const std::string& type, Json parameters) { return {{"type", type}, {"parameters", std::move(parameters)}}; }

Json Dialogue(const char* guid, const char* character, const char* expression, const char* text) {
    // Supplies the fields that are the same for every spoken line, so callers give only the GUID,
    // the speaker, the expression and the text. The expression is an animation id such as "talk"
    // or "explain" from the dialogue metadata.
    return Instruction("dialogue", {{"character", {{"id", character}}}, {"expression", {{"id", expression}}}, {"text", {{"text", text}}},
                                    {"camera", {{"type", {{"id", 0}, {"name", "Default"}}}, {"position", {{"id", ""}}}, {"target", {{"id", ""}}}}},
                                    {"isRecorded", false}, {"playRecording", false}, {"GUID", guid}, {"volume", 1.0}});
}

Json TemplateManuscript() {
    const Json camera = {{"type", {{"id", 0}, {"name", "Default"}}}, {"position", {{"id", ""}}}, {"target", {{"id", ""}}}};
    // The scene instruction comes first because it names the scene and both actors that the later
    // steps use. Ids of music and sounds must equal those in the audio table of Files, and "wave"
    // must exist in the action metadata. The GUIDs differ only in their last digits, 70 to 79, so
    // an added instruction needs one not yet taken.
    const Json instructions = {
        Instruction("scene", {{"scene", {{"id", BuiltinContent::kScene}}}, {"actor1", {{"id", BuiltinContent::kFemaleActor}}},
                              {"actor2", {{"id", BuiltinContent::kMaleActor}}}, {"location1", {{"id", "TwoLeft"}}},
                              {"location2", {{"id", "TwoRight"}}}, {"extrasEnabled", true}, {"extrasAttentive", true},
                              {"hasUserTexture", "false"}, {"camera", camera}, {"isRecorded", false}, {"playRecording", false},
                              {"GUID", "6f1c2a0e-3b7d-4c55-9a1e-2d3f4a5b6c70"}}),
        Instruction("music", {{"music", {{"id", "music.morninglight"}}}, {"volume", 0.5}, {"isRecorded", false},
                              {"playRecording", false}, {"GUID", "6f1c2a0e-3b7d-4c55-9a1e-2d3f4a5b6c71"}}),
        Dialogue("6f1c2a0e-3b7d-4c55-9a1e-2d3f4a5b6c72", BuiltinContent::kFemaleActor, "talk", "Good morning! Did you hear the doorbell?"),
        Instruction("sound", {{"sound", {{"id", "sound.doorbell"}}}, {"volume", 0.8}, {"isRecorded", false}, {"playRecording", false},
                              {"GUID", "6f1c2a0e-3b7d-4c55-9a1e-2d3f4a5b6c73"}}),
        Dialogue("6f1c2a0e-3b7d-4c55-9a1e-2d3f4a5b6c74", BuiltinContent::kMaleActor, "explain", "That must be the neighbour with our parcel."),
        Instruction("action", {{"character", {{"id", BuiltinContent::kMaleActor}}}, {"action", {{"id", "wave"}}},
                               {"target", {{"id", BuiltinContent::kFemaleActor}}}, {"camera", camera}, {"isRecorded", false},
                               {"playRecording", false}, {"GUID", "6f1c2a0e-3b7d-4c55-9a1e-2d3f4a5b6c75"}}),
        Instruction("sound", {{"sound", {{"id", "sound.doorknock"}}}, {"volume", 0.8}, {"isRecorded", false}, {"playRecording", false},
                              {"GUID", "6f1c2a0e-3b7d-4c55-9a1e-2d3f4a5b6c76"}}),
        Dialogue("6f1c2a0e-3b7d-4c55-9a1e-2d3f4a5b6c77", BuiltinContent::kFemaleActor, "listen", "Then let us open the door together."),
        Instruction("music", {{"music", {{"id", "music.quietevening"}}}, {"volume", 0.4}, {"isRecorded", false},
                              {"playRecording", false}, {"GUID", "6f1c2a0e-3b7d-4c55-9a1e-2d3f4a5b6c78"}}),
        Instruction("sound", {{"sound", {{"id", "sound.phonering"}}}, {"volume", 0.7}, {"isRecorded", false}, {"playRecording", false},
                              {"GUID", "6f1c2a0e-3b7d-4c55-9a1e-2d3f4a5b6c79"}}),
    };
    // The length below is a fixed text that no code derives from the instructions. Changing a
    // line, a sound or their order can make it differ from the real playing time. Both dates are
    // constant as well, so the file comes out the same on each run.
    return {{"id", BuiltinContent::kTemplate},
            {"name", "A Morning Visit"},
            {"dateCreated", "01/01/2024 09:00:00"},
            {"dateUpdated", "01/01/2024 09:00:00"},
            {"thumbnail", ""},
            // The play length in milliseconds as the shipped voices speak it (the last sound
            // included), so that the library's card shows what the editor then plays.
            {"lengthSeconds", "15865"},
            {"aspectRatio", "1"},
            {"voicerecordings", Json::array()},
            {"contents", {{"selectedIndex", 0}, {"instructions", instructions}}}};
}

// The template's thumbnail: the room's colours in a small picture.
Bytes Thumbnail() {
    constexpr int w = 160, h = 90;
    engine::Image image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Colours are laid down from back to front and a later match replaces an earlier one:
            // first the two background bands, then the blue rectangle, then the figures. The
            // drawing counts y upwards, with the heads at 56 above the shirts, which end at 48.
            Color c = y < 30 ? Color(0.72f, 0.52f, 0.34f) : Color(0.86f, 0.82f, 0.7f);
            // Covers x from 61 to 99 and y from 46 to 79, because the comparisons leave out their
            // limits. The figures overlap its left and right edges.
            if (x > 60 && x < 100 && y > 45 && y < 80) c = Color(0.55f, 0.75f, 0.95f);
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            // One pass for each figure, given by its centre in x and its shirt colour. The shirt
            // reaches 8 pixels to either side, so the left one covers x from 47 to 63.
            for (const auto& [cx, shirt] : {std::pair{55.0f, Color(0.85f, 0.3f, 0.35f)}, std::pair{105.0f, Color(0.3f, 0.55f, 0.4f)}}) {
                if (std::abs(fx - cx) < 9 && fy > 12 && fy < 48) c = shirt;
                // A circle of radius 8, since 64 is its square, in one skin colour for both
                // figures.
                if ((fx - cx) * (fx - cx) + (fy - 56) * (fy - 56) < 64) c = Color(0.9f, 0.72f, 0.6f);
            }
            image.SetPixel(x, y, engine::Color32(c));
        }
    }
    return engine::PngCodec::Encode(image);
}

// The microphone calibration used until the user's first recording writes their own: the values
// the microphone device starts with, so a first recording is neither amplified nor damped.
Json MicrophoneCalibration() { return {{"maxABSMean", 1.0}, {"scaleFactor", 1.0}}; }

} // namespace

// These are the folders that Write deletes before storing anything. A new top-level folder used by
// Files belongs in this list too, or its outdated files stay behind. The list is built once and
// returned by reference, so callers may hold on to it.
const std::vector<std::string>& BuiltinContent::Folders() {
    static const std::vector<std::string> folders = {"Content", "Animation", "AnimatorBundle", "MicrophoneCalibrationData",
                                                     "CharacterCreatorTemplates", "JSON"};
    return folders;
}

std::vector<BuiltinFile> BuiltinContent::Files() {
    std::vector<BuiltinFile> files;
    auto content = [&files](const std::string& folder, const std::string& id, Bytes bytes) {
        // The name must be computed before the bytes are moved into the list on the next line,
        // since it needs their content.
        std::string path = Checksummed(folder, id, bytes);
        files.push_back({std::move(path), std::move(bytes)});
    };

    // Made first because the room's ambience is stored inside the scene file instead of getting a
    // file of its own.
    const SynthClip ambience = SynthesiseClip("RoomTone");
    content("Content/scenes", kScene, RoomSceneFile(kScene, {ambience.name, ambience.frames, ambience.ogg}));
    content("Content/characters", kFemaleActor, HumanoidActorFile(Mira()));
    content("Content/characters", kMaleActor, HumanoidActorFile(Tomas()));
    content("Content/extracharacters", kExtra, HumanoidActorFile(Neighbour()));
    content("Content/extracharacters", kWalkingExtra, HumanoidActorFile(Passerby()));

    // Tempo, bars and beats per bar repeat what MorningMusic and EveningMusic compute with: 8 bars
    // of 4 beats at 100 a minute last 19.2 s. Change them on both sides together. For sounds the
    // zeros are never written, since AudioMeta adds the beat fields for music only.
    const AudioFileSpec audio[] = {
        {"music.morninglight", "Morning Light", true, 0.6f, 100, 8, 4, SynthesiseClip("MorningLight")},
        {"music.quietevening", "Quiet Evening", true, 0.5f, 72, 4, 4, SynthesiseClip("QuietEvening")},
        {"sound.doorbell", "Doorbell", false, 0.8f, 0, 0, 4, SynthesiseClip("Doorbell")},
        {"sound.doorknock", "Knock on the Door", false, 0.8f, 0, 0, 4, SynthesiseClip("DoorKnock")},
        {"sound.phonering", "Phone Ringing", false, 0.7f, 0, 0, 4, SynthesiseClip("PhoneRing")},
    };
    for (const AudioFileSpec& spec : audio) content(spec.music ? "Content/music" : "Content/sounds", spec.id, AudioContentFile(spec));

    // From here on the paths are fixed and carry no checksum, so new content replaces the old
    // under the same name.
    files.push_back({"Content/voices/lena.voicemeta", JsonBytes(VoiceMeta(kFemaleVoice, "Lena", "female", "en-US", 300))});
    files.push_back({"Content/voices/lena/icon.png", Badge(Color(0.85f, 0.3f, 0.35f), 64)});
    files.push_back({"Content/voices/owen.voicemeta", JsonBytes(VoiceMeta(kMaleVoice, "Owen", "male", "en-GB", -100))});
    files.push_back({"Content/voices/owen/icon.png", Badge(Color(0.3f, 0.55f, 0.4f), 64)});

    // The character consists of two files with the same stem, and both are required. They are
    // copied byte for byte from the folder in QV_SHIPPED_CHARACTERS, which is set when the program
    // is compiled.
    for (const char* extension : {".qcd", ".png"}) {
        const std::string name = std::string(kShippedCharacterName) + "_" + kShippedCharacterId + extension;
        std::ifstream in(std::filesystem::path(QV_SHIPPED_CHARACTERS) / name, std::ios::binary);
        // Stops the whole build of the list, so a set without this character is never returned.
        if (!in) throw std::runtime_error("the shipped character's file is missing: " + name);
        files.push_back({"Content/customcharacters/" + name, Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    // Manuscript and thumbnail share the template's id as their stem and differ only in the
    // extension.
    files.push_back({"Content/plots/" + std::string(kTemplate) + ".quordoc", JsonBytes(TemplateManuscript())});
    files.push_back({"Content/plots/" + std::string(kTemplate) + ".png", Thumbnail()});

    files.push_back({"Animation/Android/animationmetadata.animationdata", AnimationMetaArchive()});
    files.push_back({"Animation/Android/facialanimations.facialanimation", FacialAnimationArchive()});
    // The argument equals the file's stem and also decides which controller is built, so renaming
    // one of these files means adapting the comparison in ControllerArchive.
    files.push_back({"AnimatorBundle/Android/ManuscriptAnimatorController.animator", ControllerArchive("ManuscriptAnimatorController")});
    files.push_back({"AnimatorBundle/Android/ExtrasAnimatorController.animator", ControllerArchive("ExtrasAnimatorController")});
    files.push_back({"AnimatorBundle/Android/CCAnimatorController.animator", ControllerArchive("CCAnimatorController")});
    files.push_back({kMicrophoneCalibration, JsonBytes(MicrophoneCalibration())});
    // Each file is moved out of the returned list, which spares a copy of its bytes.
    for (BuiltinFile& file : CreatorItemSet::Files()) files.push_back(std::move(file));
    return files;
}

void BuiltinContent::Write(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    // Must come before the deletion: if building fails, for instance on a missing character file,
    // the exception leaves the existing folders untouched.
    const std::vector<BuiltinFile> files = Files();
    // Removes whole folders with everything in them, including files that did not come from here.
    // Without this, files whose checksum has changed would remain beside their successors. A
    // folder that does not exist is no error.
    for (const std::string& folder : Folders()) fs::remove_all(root / folder);
    for (const BuiltinFile& file : files) {
        const fs::path path = root / file.path;
        fs::create_directories(path.parent_path());
        // Binary mode keeps line ends as they are, so the stored bytes still match the checksum in
        // the name.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
        // Closing before the check flushes the buffer, so a full disk is noticed here as well as a
        // failed open. An exception at this point leaves the files written so far in place.
        out.close();
        if (!out) throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace qv::tools
