/*
 * Makes the demo characters' data and hands it to a peer. Serve is the entry: for each character
 * it registers a JSON description, a painted portrait and the outfit, then adds the hair, band
 * textures and makeup zip that the descriptions name. The descriptions refer to assets by id, so
 * an id used in Description must also be added in Serve. The images are computed pixel by pixel
 * and encoded as PNG, and the hair and tops come from the synthetic body's generators.
 */
#include "tools/dovina_peer/DovinaDemoPlatform.h"

#include "engine/Color.h"
#include "engine/Json.h"
#include "engine/Texture.h"
#include "tools/dovina_body/SyntheticDovinaFace.h"
#include "tools/dovina_body/SyntheticDovinaHair.h"
#include "tools/dovina_body/SyntheticDovinaTop.h"
#include "tools/dovina_peer/DovinaPlatformPeer.h"

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qv {
namespace {

// In the values built below, the part before '#' is a hosted id and the part after it an asset
// path inside that bundle, left empty for plain textures and the makeup set.
engine::Json Property(const char* name, const std::string& value, const std::string& color = "FFFFFF") {
    return {{"name", name}, {"value", value}, {"color", color}};
}

// A zip made in memory; the entries' bytes must outlive the call.
std::vector<std::uint8_t> Zip(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!source) throw std::runtime_error("no zip buffer");
    // The extra reference keeps the buffer alive through zip_close, which gives up the archive's
    // own reference; without it the finished bytes could not be read back.
    zip_source_keep(source);
    zip_t* zip = zip_open_from_source(source, ZIP_TRUNCATE, &error);
    if (!zip) {
        zip_source_free(source);
        throw std::runtime_error("no zip archive");
    }
    for (const auto& [name, bytes] : entries) {
        // The final 0 leaves the bytes with the caller: libzip neither copies nor frees them, and
        // reads them as late as zip_close.
        zip_source_t* data = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        if (!data || zip_file_add(zip, name.c_str(), data, ZIP_FL_ENC_UTF_8) < 0) {
            // A successful zip_file_add takes over the entry's source, so it is freed here only
            // when the add failed.
            if (data) zip_source_free(data);
            zip_discard(zip);
            zip_source_free(source);
            throw std::runtime_error("zip entry " + name);
        }
    }
    // The archive is written at this point. A failed close leaves it open, which is why it still
    // has to be discarded.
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
        // Cut to what was really read; a failed read gives an empty vector, which the check below
        // turns into an exception.
        out.resize(read < 0 ? 0 : static_cast<std::size_t>(read));
    }
    zip_source_free(source);
    if (out.empty()) throw std::runtime_error("empty zip");
    return out;
}

} // namespace

const std::vector<DovinaDemoPlatform::Character>& DovinaDemoPlatform::Characters() {
    // The values follow the field order of Character: after the outfit come the top, skin, lips,
    // brow and hair colours. The list is built at the first call and lives until the program ends,
    // so references to its entries stay valid.
    static const std::vector<Character> characters{
        {"demo-ruby", "Ruby", false, "TOP_DEMO_RED", "D01818", "F4CDB4", "C8283C", "6A3418", "8A3A1A", true},
        {"demo-bo", "Bo", true, "TOP_DEMO_BLUE", "1830D0", "9A6848", "8E5A4E", "1E1610", "1E1610", false},
    };
    return characters;
}

const char* DovinaDemoPlatform::HairOf(const Character& character) { return character.male ? kShortHair : kLongHair; }

// For Ruby the top's value is "TOP_DEMO_RED#assets/TOP_DEMO_RED.prefab", whose path has to match
// the primary asset that the top's bundle sets for the same id. Skin has no asset, just a colour.
std::string DovinaDemoPlatform::Description(const Character& character) {
    engine::Json properties = engine::Json::array({
        Property("ClothesTop", character.outfit + "#assets/" + character.outfit + ".prefab", character.topColor),
        Property("Skin", "", character.skinColor),
        Property("Lips", std::string(kLipsTexture) + "#", character.lipsColor),
        Property("Eyebrow", std::string(kEyebrowTexture) + "#", character.browColor),
        Property("Hair", std::string(HairOf(character)) + "#assets/" + HairOf(character) + ".prefab", character.hairColor),
    });
    if (character.madeUp) properties.push_back(Property("MakeupSet", std::string(kMakeupSet) + "#"));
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
        // Two hex digits from the given position, as 0 to 1: "D01818" gives 208/255 (about 0.82)
        // at 0 and 24/255 (about 0.09) at 2 and 4.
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

// The images are temporaries that last until Zip has returned, as its use of their bytes requires.
std::vector<std::uint8_t> DovinaDemoPlatform::MakeupSet() {
    // Drawn in the synthetic body's texture space: the shadow over the lids, the blush on the cheeks.
    return Zip({{"EyeShadow_01.png", SyntheticDovinaFace::EyeShadowPng(engine::Color(0.5f, 0.3f, 0.62f, 1.0f))},
                {"Blusher_01.png", SyntheticDovinaFace::BlusherPng(engine::Color(0.96f, 0.56f, 0.6f, 1.0f))}});
}

std::vector<std::uint8_t> DovinaDemoPlatform::BandTexture(float softness) {
    constexpr int size = 32;
    engine::Texture2D texture(size, size);
    for (int y = 0; y < size; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / size;
        for (int x = 0; x < size; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / size;
            // Distance from the pixel's centre to the nearest border, as a share of the picture.
            // With softness 0.25 the outermost pixels get 0.0156 / 0.25 = 0.06 alpha, and from the
            // ninth pixel inwards (8.5 / 32 = 0.27) it is full.
            const float edge = std::min({u, 1.0f - u, v, 1.0f - v});
            texture.SetPixel(x, y, engine::Color(1, 1, 1, std::clamp(edge / softness, 0.0f, 1.0f)));
        }
    }
    return texture.EncodeToPNG();
}

namespace {

engine::Color Hex(const std::string& rgb) {
    const auto channel = [&](std::size_t at) { return static_cast<float>(std::stoi(rgb.substr(at, 2), nullptr, 16)) / 255.0f; };
    return engine::Color(channel(0), channel(2), channel(4), 1);
}

std::string Base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes make a 24-bit number, read as four 6-bit digits. Missing bytes at the end
        // count as 0 and their digits become '=': the single byte 0x4D gives "TQ==".
        const std::uint32_t n = (static_cast<std::uint32_t>(bytes[i]) << 16) | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

// Paints b over a with strength t. The result is opaque whatever the inputs' alpha, so the
// portrait has no see-through pixels.
engine::Color Mix(const engine::Color& a, const engine::Color& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f};
}

// How far inside an ellipse (1 inside, 0 outside, soft over about a pixel of 128).
float Inside(float x, float y, float cx, float cy, float rx, float ry) {
    // The distance is 0 at the centre and 1 on the outline. The next line scales what is left to
    // pixels of the shorter radius, so the outline itself gives 0.5 and the edge stays about
    // equally soft for large and small shapes.
    const float d = std::hypot((x - cx) / rx, (y - cy) / ry);
    return std::clamp((1.0f - d) * std::min(rx, ry) * 128.0f + 0.5f, 0.0f, 1.0f);
}

} // namespace

// Painted back to front, each Mix covering what came before, so the order of the steps decides
// what is seen.
std::string DovinaDemoPlatform::Thumbnail(const Character& character) {
    constexpr int size = 128;
    const engine::Color skin = Hex(character.skinColor), lips = Hex(character.lipsColor), brow = Hex(character.browColor);
    const engine::Color hair = Hex(character.hairColor), top = Hex(character.topColor);
    engine::Texture2D texture(size, size);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            // x right, y up, 0 to 1 over the picture.
            const float x = (static_cast<float>(px) + 0.5f) / size, y = (static_cast<float>(py) + 0.5f) / size;
            engine::Color c = Mix(engine::Color(0.78f, 0.84f, 0.9f, 1), engine::Color(0.46f, 0.56f, 0.7f, 1), 1.0f - y);
            if (!character.male) c = Mix(c, hair, Inside(x, y, 0.5f, 0.46f, 0.3f, 0.4f));  // long hair behind
            // The ellipse's centre lies below the picture; its upper part, reaching y = 0.22,
            // shows as shoulders.
            c = Mix(c, top, Inside(x, y, 0.5f, -0.08f, 0.46f, 0.3f));
            c = Mix(c, skin, Inside(x, y, 0.5f, 0.24f, 0.08f, 0.12f));
            c = Mix(c, skin, Inside(x, y, 0.5f, 0.52f, 0.2f, 0.26f));
            // The factor cuts the hair off straight at y = 0.66, which keeps it clear of the
            // brows, whose upper edge is at 0.627.
            c = Mix(c, hair, Inside(x, y, 0.5f, 0.7f, 0.22f, 0.14f) * (y > 0.66f ? 1.0f : 0.0f));
            for (const float side : {-1.0f, 1.0f}) {
                const float ex = 0.5f + side * 0.085f;
                c = Mix(c, brow, Inside(x, y, ex, 0.615f, 0.055f, 0.012f));
                // White, iris and pupil go from large to small on the same centre; in another
                // order the larger would hide the smaller.
                c = Mix(c, engine::Color(0.97f, 0.97f, 0.95f, 1), Inside(x, y, ex, 0.56f, 0.04f, 0.022f));
                c = Mix(c, engine::Color(0.4f, 0.26f, 0.14f, 1), Inside(x, y, ex, 0.56f, 0.018f, 0.018f));
                c = Mix(c, engine::Color(0.05f, 0.04f, 0.04f, 1), Inside(x, y, ex, 0.56f, 0.008f, 0.008f));
                // The same colour as the blusher in MakeupSet, at under half strength; change both
                // together to keep the portrait like the avatar.
                if (character.madeUp) c = Mix(c, engine::Color(0.96f, 0.56f, 0.6f, 1), 0.45f * Inside(x, y, 0.5f + side * 0.12f, 0.45f, 0.045f, 0.03f));
            }
            // A nose: the skin colour darkened by 30 percent, laid on at half strength at most.
            c = Mix(c, Mix(skin, engine::Color(0.3f, 0.2f, 0.2f, 1), 0.3f), Inside(x, y, 0.5f, 0.48f, 0.018f, 0.035f) * 0.5f);
            c = Mix(c, lips, Inside(x, y, 0.5f, 0.39f, 0.06f, 0.02f));
            texture.SetPixel(px, py, c);
        }
    }
    return "data:image/png;base64," + Base64(texture.EncodeToPNG());
}

void DovinaDemoPlatform::Serve(DovinaPlatformPeer& peer) {
    for (const Character& character : Characters()) {
        peer.SetCharacter(character.hash, Description(character), Thumbnail(character));
        peer.AddAsset(character.outfit, Outfit(character.outfit));
    }
    // The hair bundles are white: the kit colours hair with the wearer's hair colour.
    peer.AddAsset(kLongHair, SyntheticDovinaHair::Bundle(kLongHair, true, engine::Color(1, 1, 1, 1)));
    // The flag given with each id has to agree with HairOf, which sends male characters to the
    // short hair and the others to the long.
    peer.AddAsset(kShortHair, SyntheticDovinaHair::Bundle(kShortHair, false, engine::Color(1, 1, 1, 1)));
    peer.AddAsset(kLipsTexture, BandTexture(0.25f));
    peer.AddAsset(kEyebrowTexture, BandTexture(0.3f));
    peer.AddAsset(kMakeupSet, MakeupSet());
}

} // namespace qv
