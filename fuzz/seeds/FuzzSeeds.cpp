// fuzz_seeds <folder>: writes the starting corpus of every fuzz target into <folder>/<target>/,
// each input made by the writer the project uses for that format.
#include "content/ContentMeta.h"
#include "contentfile/PhonemeContainer.h"
#include "contentfile/ProtocolBufferHelp.h"
#include "contentfile/ProtocolBufferSerializer.h"
#include "engine/AssetArchive.h"
#include "engine/Image.h"
#include "engine/JpegCodec.h"
#include "engine/Json.h"
#include "engine/PngCodec.h"
#include "host/files/NormalFileHandle.h"
#include "manuscript/ManuscriptPackageArchive.h"
#include "speech/WavObject.h"
#include "tools/archive/ArchiveObjectWriter.h"
#include "tools/archive/AssetArchiveWriter.h"
#include "tools/ogg/OggWriter.h"
#include "tools/qcf/QcfContentBuilder.h"
#include "tools/qcf/QcfSceneActorFiles.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using engine::Json;

namespace {

// Root of the corpus. main sets it before the first writer runs, and the functions below build
// their paths from it.
fs::path g_out;

// name may hold folders of its own, such as "0f8fad5b/line.phonemes"; the missing ones are made
// first, because an ofstream creates only the file.
void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path path = g_out / target / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
void PutText(const std::string& target, const std::string& name, const std::string& text) {
    Put(target, name, Bytes(text.begin(), text.end()));
}
// Puts one selector byte in front of the body, so that inputs of different kinds can share a
// target's folder: serialized_codec uses 0 to 5, asset_archive and archive_objects 0 and 1. Kind 1
// with a body of 3 bytes gives 4 bytes. Renumbering a kind here changes what the seed says it is.
Bytes Prefixed(std::uint8_t kind, const Bytes& body) {
    Bytes out{kind};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The stream buffer iterators copy raw bytes and skip no whitespace, as binary data needs. A
    // file that cannot be opened gives an empty result.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Containers() {
    qv::tools::SceneFileSpec scene;
    // These two names return as location1 and location2 in the scene instruction of Manuscript.
    scene.locationMarkers = {"TwoLeft", "TwoRight"};
    Put("qcf_container", "scene.qcf", qv::tools::SceneContentFile(scene));
    qv::tools::ActorFileSpec actor;
    actor.objectName = "Actor";
    Put("qcf_container", "actor.qcf", qv::tools::ActorContentFile(actor));

    // Built by hand to get nesting the two specs above do not ask for: Stage below the root, Child
    // below Stage, and a gradient on Child. Each Add call returns the handle the next level needs,
    // so parents come before children.
    qv::tools::QcfContentBuilder b;
    const auto stage = b.AddObject(b.Root(), "Stage");
    b.AddTransform(stage, {1, 2, 3}, {0, 90, 0}, {2, 2, 2});
    const auto child = b.AddObject(stage, "Child");
    b.AddTransform(child, {0, 1, 0}, {0, 0, 0});
    const auto gradient = b.AddGradient(child, "gradient");
    b.AddColorKeys(gradient, {{{1, 0, 0, 1}, 0.0f}, {{0, 0, 1, 1}, 1.0f}});
    b.AddAlphaKeys(gradient, {{0.25f, 0.0f}, {0.75f, 1.0f}});
    Put("qcf_container", "tree.qcf", b.Build());
}

// One seed for each of six serialized types, with the selector bytes 0 to 5 in the order written.
void Codec() {
    using S = qv::ProtocolBufferSerializer;
    Put("serialized_codec", "field", Prefixed(0, S::SerializeFieldData("Single", "speed", false, "core")));
    const std::vector<std::uint32_t> ids{4, 5};
    Put("serialized_codec", "collection", Prefixed(1, S::SerializeCollectionData("Transform", "targets", 2, &ids, "engine")));
    qv::SerializedMaterial material;
    material.DisplayName = "Wall";
    material.MaterialName = qv::SerializedMaterialName{"Standard", "Standard"};
    // The number in front of each value goes with its payload: 3 with a colour, 4 with a texture.
    material.MaterialProperties = std::vector<qv::SerializedMaterial::Property>{
        {"_Color", qv::SerializedMaterialProperty{3, qv::SerializedMaterialColorProperty{1, 0.5f, 0.25f, 1}}},
        {"_MainTex", qv::SerializedMaterialProperty{4, qv::SerializedMaterialTextureProperty{7}}}};
    Put("serialized_codec", "material", Prefixed(2, S::SerializedMaterial(material)));
    qv::SerializedAnimationClip clip;
    clip.AnimationChannels = std::vector<qv::SerializedAnimationClip::Channel>{{3, {{0, 0, 0, 0}, {1, 1, 0.5f, 0.5f}}}};
    Put("serialized_codec", "clip", Prefixed(3, S::SerializeAnimationClipData(clip)));
    qv::WeightTable table;
    table.BoneName0 = "hip";
    table.Weight0 = 1.0f;
    Put("serialized_codec", "weights", Prefixed(4, S::SerializeWeightTableData(table)));
    // Sized once and never grown afterwards: adjacentTiles holds raw pointers to the elements,
    // which a reallocation would leave dangling.
    std::vector<qv::GridUnit> units(3);
    for (int i = 0; i < 3; ++i) {
        units[i].X = i;
        units[i].walkable = 1;
        units[i].enabled = 1;
        units[i].actualPosition = qv::SerializedVector3{static_cast<float>(i), 0, 0};
    }
    // Units 0 and 1 point at each other, so the graph holds a cycle; unit 2 is reached from unit 1
    // and gets no neighbours of its own.
    units[0].adjacentTiles = std::vector<qv::GridUnit*>{&units[1]};
    units[1].adjacentTiles = std::vector<qv::GridUnit*>{&units[0], &units[2]};
    // Only the first unit is passed; the other two can be reached just through the neighbour
    // pointers.
    Put("serialized_codec", "grid", Prefixed(5, S::SerializeGridUnit(units[0])));
}

void Phonemes() {
    // Each phoneme starts where the one before ends, so the line covers 0 to 0.9 without a gap or
    // an overlap.
    const std::vector<qv::PhonemeContainer> line = {{0.0f, 0.12f, "h"}, {0.12f, 0.3f, "@"}, {0.3f, 0.42f, "l"},
                                                    {0.42f, 0.7f, "oU"}, {0.7f, 0.9f, "_"}};
    Put("phonemes", "hello.phonemes", qv::ProtocolBufferHelp::SerializePhonemes(line));
}

void Wav() {
    // Mono and stereo, to have a seed for each channel count.
    for (int channels : {1, 2}) {
        qv::WavFileData data = qv::WavObject::ConstructHeaderPrototype(22050, channels, 1);
        // 200 values for mono and 400 for stereo. A step of 0.1 radians gives a full wave about
        // every 63 values, and the factor 0.5 keeps the peaks at half of full scale.
        for (int i = 0; i < 200 * channels; ++i) data.SAMPLES.push_back(std::sin(static_cast<float>(i) * 0.1f) * 0.5f);
        const fs::path path = g_out / "wav" / ("tone" + std::to_string(channels) + ".wav");
        // The WAV writer opens the file itself instead of going through Put, so the folder has to
        // be made here.
        fs::create_directories(path.parent_path());
        qv::WavObject writer(std::make_shared<qv::NormalFileHandle>(path), qv::WavFileMode::WriteWav);
        // The exception reaches main, which prints it and returns 1.
        if (!writer.WriteWav(data)) throw std::runtime_error("cannot write " + path.string());
    }
}

// One writer serves several seeds. It keeps its assets between Build calls, so each seed reflects
// what was added or set up to that point.
void Archives() {
    qv::tools::AssetArchiveWriter writer;
    writer.AddText("readme", "text", "an archive");
    writer.AddText("config", "json", R"({"a": 1})");
    writer.AddAsset("pixels", "png", engine::PngCodec::Encode(engine::Image(2, 2, engine::Color32(10, 20, 30, 255))));
    Put("asset_archive", "archive", Prefixed(0, writer.Build()));
    {
        const auto golden = engine::AssetArchive::LoadFromMemory(qv::tools::ArchiveObjectWriter::GoldenObject(), "golden");
        // The asset names must match those stored in GoldenObject. Prefixed copies the bytes into
        // a vector of its own, which is why the archive is unloaded only after both seeds are
        // written.
        Put("archive_objects", "mesh", Prefixed(0, golden->FindAsset("assets/golden.mesh")->bytes));
        Put("archive_objects", "object", Prefixed(1, golden->FindAsset("assets/golden.prefab")->bytes));
        golden->Unload(true);
    }
    // Must be built before SetPrimaryAsset, which changes the writer for the builds that follow.
    Put("bundle_trailer", "plain", writer.Build());
    writer.SetPrimaryAsset("config");
    Put("bundle_trailer", "trailer", writer.Build());
    const Bytes trailed = writer.Build();
    // The same bytes without the last one: an input of n bytes becomes n - 1, so the corpus also
    // starts with a trailer that breaks off.
    Put("bundle_trailer", "trailer_cut", Bytes(trailed.begin(), trailed.end() - 1));
    // A tree with an unnamed root. Index is listed as a folder with its file inside, while
    // UserInterface/index.html stands directly below the root with no entry for its folder, so
    // both ways of naming a nested file occur.
    const Json index = {{"path", ""}, {"isDirectory", true}, {"entries", Json::array({
        {{"path", "Index"}, {"isDirectory", true}, {"entries", Json::array({
            {{"path", "Index/assetsIndex.json"}, {"isDirectory", false}, {"entries", Json::array()}}})}},
        {{"path", "UserInterface/index.html"}, {"isDirectory", false}, {"entries", Json::array()}}})}};
    const std::string text = index.dump();
    // Selector 1 marks the JSON index, against 0 for the binary archive above.
    Put("asset_archive", "index", Prefixed(1, Bytes(text.begin(), text.end())));
}

// A default camera with empty ids for position and target, shared by the scene, dialogue and
// action instructions and by the line that Manuscripts adds.
Json Camera() { return {{"type", {{"id", 0}, {"name", "Default"}}}, {"position", {{"id", ""}}}, {"target", {{"id", ""}}}}; }

// Builds a document with six instructions, one of each type used here, at indices 0 to 5. The
// opening scene names the two actors that the dialogue and the action refer to later. Value types
// are mixed: hasUserTexture, lengthSeconds and aspectRatio are strings, while extrasEnabled and
// isRecorded are real booleans. Both the manuscript seeds and the package use the result.
Json Manuscript() {
    auto instruction = [](const std::string& type, Json parameters) { return Json{{"type", type}, {"parameters", parameters}}; };
    const Json instructions = Json::array({
        instruction("scene", {{"scene", {{"id", "scene.livingroom"}}}, {"actor1", {{"id", "actor.female"}}},
                              {"actor2", {{"id", "actor.male"}}}, {"location1", {{"id", "TwoLeft"}}}, {"location2", {{"id", "TwoRight"}}},
                              {"extrasEnabled", true}, {"hasUserTexture", "false"}, {"camera", Camera()},
                              {"GUID", "6f1c2a0e-3b7d-4c55-9a1e-2d3f4a5b6c70"}}),
        instruction("music", {{"music", {{"id", "music.morninglight"}}}, {"volume", 0.5}, {"GUID", "6f1c2a0e-3b7d-4c55-9a1e-2d3f4a5b6c71"}}),
        instruction("dialogue", {{"character", {{"id", "actor.female"}}}, {"expression", {{"id", "talk"}}},
                                 {"text", {{"text", "Good morning!"}}}, {"camera", Camera()}, {"isRecorded", false},
                                 {"playRecording", false}, {"GUID", "6f1c2a0e-3b7d-4c55-9a1e-2d3f4a5b6c72"}, {"volume", 1.0}}),
        instruction("sound", {{"sound", {{"id", "sound.doorbell"}}}, {"volume", 0.8}, {"GUID", "6f1c2a0e-3b7d-4c55-9a1e-2d3f4a5b6c73"}}),
        instruction("action", {{"character", {{"id", "actor.male"}}}, {"action", {{"id", "wave"}}}, {"target", {{"id", "actor.female"}}},
                               {"camera", Camera()}, {"GUID", "6f1c2a0e-3b7d-4c55-9a1e-2d3f4a5b6c75"}}),
        instruction("textPlate", {{"text", {{"text", "The end"}}}, {"GUID", "6f1c2a0e-3b7d-4c55-9a1e-2d3f4a5b6c76"}}),
    });
    return {{"id", "0f8fad5b-d9cb-469f-a165-70867728950e"}, {"name", "A Morning Visit"}, {"dateCreated", "01/01/2024 09:00:00"},
            {"thumbnail", ""}, {"lengthSeconds", "20000"}, {"aspectRatio", "1"}, {"voicerecordings", Json::array()},
            {"contents", {{"selectedIndex", 0}, {"instructions", instructions}}}};
}

void Manuscripts() {
    const Json document = Manuscript();
    PutText("manuscript", "open", document.dump());
    // Has a GUID that no instruction of the document carries, so the inserted line does not
    // collide with an existing one.
    const Json line = {{"type", "dialogue"}, {"parameters", {{"character", {{"id", "actor.male"}}}, {"text", {{"text", "Hello"}}},
                                                            {"camera", Camera()}, {"GUID", "6f1c2a0e-3b7d-4c55-9a1e-2d3f4a5b6c7a"}}}};
    // Each packet type from 0 to 5 occurs once, out of numeric order. Types 0, 1 and 5 carry an
    // entry, type 3 a pair of indices, and types 2 and 4 only an index. The entry of type 0 is the
    // document's own instruction 1, the music, sent for that same index.
    const Json packets = Json::array({
        {{"type", 1}, {"index", 2}, {"entry", line}},
        {{"type", 3}, {"index", 4}, {"indexFrom", 2}, {"indexTo", 4}},
        {{"type", 0}, {"index", 1}, {"entry", document["contents"]["instructions"][1]}, {"forceUpdate", true}},
        {{"type", 4}, {"index", 3}},
        {{"type", 5}, {"index", 2}, {"entry", line}},
        {{"type", 2}, {"index", 4}},
    });
    // Document and packets are joined by a line of "%%". Valid JSON cannot contain that sequence:
    // outside strings "%%" is not allowed, and inside them a line break must be escaped. The
    // "open" seed has no such line and so holds the document alone.
    PutText("manuscript", "edits", document.dump() + "\n%%\n" + packets.dump());
}

void Pictures() {
    // Width and height differ, so a mix-up of rows and columns cannot cancel out.
    engine::Image image(7, 5);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            // The products stay within a byte: at most 6 * 30 = 180 and 4 * 50 = 200. The five
            // pixels with x == y are half transparent, so the PNG has to carry alpha.
            image.SetPixel(x, y, engine::Color32(static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 50), 128,
                                                 static_cast<std::uint8_t>(x == y ? 128 : 255)));
        }
    }
    Put("png", "rgba.png", engine::PngCodec::Encode(image));
    Put("png", "opaque.png", engine::PngCodec::Encode(engine::Image(3, 3, engine::Color32(200, 10, 10, 255))));
    // JPEG stores no alpha, so only the colours of the image get in. At 7 by 5 it is smaller than
    // one 8 by 8 block, while the 16 by 16 picture below fills whole blocks.
    Put("jpeg", "colour.jpg", engine::JpegCodec::Encode(image, 80));
    Put("jpeg", "small.jpg", engine::JpegCodec::Encode(engine::Image(16, 16, engine::Color32(0, 90, 200, 255)), 50));
}

void Ogg() {
    // Channel count and sample rate are given twice, to the wave and to the encoder settings; keep
    // the two in step, or the header would not describe the samples.
    Put("ogg", "mono.ogg", qv::tools::EncodeOggVorbis(qv::tools::SineWave(4000, 1, 22050, 440.0f), {1, 22050, 0.1f, 1}));
    Put("ogg", "stereo.ogg", qv::tools::EncodeOggVorbis(qv::tools::SineWave(3000, 2, 44100, 220.0f), {2, 44100, 0.1f, 2}));
}

// A package of a manuscript folder: the document, its thumbnail, a recording and its phonemes.
void Packages() {
    // A work folder below the output root, so Put can write into it under the target name
    // ".package". It is removed at the end and does not stay behind as a target.
    const fs::path work = g_out / ".package";
    fs::create_directories(work / "0f8fad5b");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // package writer reads it.
    std::ofstream(work / "0f8fad5b.quordoc") << Manuscript().dump();
    Put(".package", "0f8fad5b.png", engine::PngCodec::Encode(engine::Image(4, 4, engine::Color32(1, 2, 3, 255))));
    Put(".package", "0f8fad5b/line.phonemes", qv::ProtocolBufferHelp::SerializePhonemes({{0.0f, 0.2f, "a"}}));
    qv::WavFileData data = qv::WavObject::ConstructHeaderPrototype(22050, 1, 1);
    data.SAMPLES.assign(100, 0.25f);
    qv::WavObject(std::make_shared<qv::NormalFileHandle>(work / "0f8fad5b/line.wav"), qv::WavFileMode::WriteWav).WriteWav(data);
    std::vector<qv::ManuscriptPackageArchive::Entry> entries;
    // Each name serves twice: as the entry's name in the package and as the path below the work
    // folder. All four files must exist by now.
    for (const char* name : {"0f8fad5b.quordoc", "0f8fad5b.png", "0f8fad5b/line.wav", "0f8fad5b/line.phonemes"}) {
        entries.push_back({name, std::make_shared<qv::NormalFileHandle>(work / name)});
    }
    const fs::path package = work / "package.quor";
    qv::ManuscriptPackageArchive::Write(package.string(), entries);
    // The archive writer produces a file, not bytes, so it is read back to be stored like the
    // other seeds.
    Put("manuscript_package", "manuscript.quor", ReadAll(package));

    // The same writer makes a voice archive: a voice meta file and the voice's data in a folder.
    std::ofstream(work / "voice.voicemeta") << Json{{"id", "voice.calyra.anna"}, {"engine", "calyra"}}.dump();
    std::ofstream(work / "voice.dat") << "voice data";
    const fs::path voice = work / "voice.zip";
    // Here the names in the archive differ from those on disk: voice.dat lies flat in the work
    // folder but is stored as anna/data/voice.dat.
    qv::ManuscriptPackageArchive::Write(voice.string(), {{"anna/anna.voicemeta", std::make_shared<qv::NormalFileHandle>(work / "voice.voicemeta")},
                                                        {"anna/data/voice.dat", std::make_shared<qv::NormalFileHandle>(work / "voice.dat")}});
    Put("voice_archive", "voice.zip", ReadAll(voice));
    // Comes last, since both archives and their sources live in this folder and have been copied
    // out by now.
    fs::remove_all(work);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz_seeds <folder>\n";
        return 2;
    }
    // The writers depend on g_out but not on each other's output. The first exception skips the
    // remaining ones, and seeds already written stay. The exit code is 1 for such a failure and 2
    // for a wrong number of arguments.
    try {
        g_out = argv[1];
        fs::create_directories(g_out);
        Containers();
        Codec();
        Phonemes();
        Wav();
        Archives();
        Manuscripts();
        Pictures();
        Ogg();
        Packages();
    } catch (const std::exception& e) {
        std::cerr << "fuzz_seeds: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
