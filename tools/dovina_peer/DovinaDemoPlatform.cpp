#include "tools/dovina_peer/DovinaDemoPlatform.h"

#include "engine/Color.h"
#include "engine/Json.h"
#include "engine/Texture.h"
#include "tools/dovina_body/SyntheticDovinaTop.h"
#include "tools/dovina_peer/DovinaPlatformPeer.h"

#include <zip.h>

#include <stdexcept>

namespace qv {
namespace {

engine::Json Property(const char* name, const std::string& value, const std::string& color = "FFFFFF") {
    return {{"name", name}, {"value", value}, {"color", color}};
}

// A zip made in memory; the entries' bytes must outlive the call.
std::vector<std::uint8_t> Zip(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!source) throw std::runtime_error("no zip buffer");
    zip_source_keep(source);
    zip_t* zip = zip_open_from_source(source, ZIP_TRUNCATE, &error);
    if (!zip) {
        zip_source_free(source);
        throw std::runtime_error("no zip archive");
    }
    for (const auto& [name, bytes] : entries) {
        zip_source_t* data = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        if (!data || zip_file_add(zip, name.c_str(), data, ZIP_FL_ENC_UTF_8) < 0) {
            if (data) zip_source_free(data);
            zip_discard(zip);
            zip_source_free(source);
            throw std::runtime_error("zip entry " + name);
        }
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        zip_source_free(source);
        throw std::runtime_error("zip close");
    }
    std::vector<std::uint8_t> out;
    zip_stat_t stat;
    if (zip_source_stat(source, &stat) == 0 && zip_source_open(source) == 0) {
        out.resize(static_cast<std::size_t>(stat.size));
        const zip_int64_t read = zip_source_read(source, out.data(), out.size());
        zip_source_close(source);
        out.resize(read < 0 ? 0 : static_cast<std::size_t>(read));
    }
    zip_source_free(source);
    if (out.empty()) throw std::runtime_error("empty zip");
    return out;
}

} // namespace

const std::vector<DovinaDemoPlatform::Character>& DovinaDemoPlatform::Characters() {
    static const std::vector<Character> characters{
        {"demo-ruby", "Ruby", false, "TOP_DEMO_RED", "D01818"},
        {"demo-bo", "Bo", true, "TOP_DEMO_BLUE", "1830D0"},
    };
    return characters;
}

std::string DovinaDemoPlatform::Description(const Character& character) {
    engine::Json properties = engine::Json::array({
        Property("ClothesTop", character.outfit + "#assets/" + character.outfit + ".prefab", character.topColor),
        Property("Lips", std::string(kLipsTexture) + "#", "C04060"),
        Property("Eyebrow", std::string(kEyebrowTexture) + "#", "402010"),
        Property("MakeupSet", std::string(kMakeupSet) + "#"),
    });
    engine::Json description = {
        {"characterId", character.hash}, {"name", character.name}, {"Name", character.name},
        {"IsMale", character.male},      {"Properties", properties},
    };
    return description.dump();
}

std::vector<std::uint8_t> DovinaDemoPlatform::Outfit(const std::string& id) {
    // The top in the colour of the character who wears it; white for an id no character wears.
    engine::Color colour(1, 1, 1, 1);
    for (const Character& character : Characters()) {
        if (character.outfit != id) continue;
        const auto channel = [&](std::size_t at) { return static_cast<float>(std::stoi(character.topColor.substr(at, 2), nullptr, 16)) / 255.0f; };
        colour = engine::Color(channel(0), channel(2), channel(4), 1);
    }
    return SyntheticDovinaTop::Bundle(id, colour);
}

std::vector<std::uint8_t> DovinaDemoPlatform::Texture(std::uint8_t r, std::uint8_t g, std::uint8_t b, int size) {
    engine::Texture2D texture(size, size);
    const engine::Color colour(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) texture.SetPixel(x, y, colour);
    }
    return texture.EncodeToPNG();
}

std::vector<std::uint8_t> DovinaDemoPlatform::MakeupSet() {
    return Zip({{"EyeShadow_01.png", Texture(90, 40, 140)}, {"Blusher_01.png", Texture(230, 120, 120)}});
}

void DovinaDemoPlatform::Serve(DovinaPlatformPeer& peer) {
    for (const Character& character : Characters()) {
        peer.SetCharacter(character.hash, Description(character));
        peer.AddAsset(character.outfit, Outfit(character.outfit));
    }
    peer.AddAsset(kLipsTexture, Texture(200, 60, 90));
    peer.AddAsset(kEyebrowTexture, Texture(60, 30, 15));
    peer.AddAsset(kMakeupSet, MakeupSet());
}

} // namespace qv
