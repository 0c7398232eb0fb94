#pragma once
// What the loopback peer serves for trying the avatar road: two characters, each in its own
// outfit (a hosted top bundle with its colour) and hair (long or short, in her hair colour), with her own skin, lips and brow colours and a
// picture of her, lips and eyebrow textures, and a makeup set (a zip of eye-shadow and blusher
// images) that one of them wears. Every asset is named by a hosted id, so a stored description
// stays valid whatever port the peer has. The same bytes every time.
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class DovinaPlatformPeer;

class DovinaDemoPlatform {
public:
    struct Character {
        std::string hash;      // the key of /user/<hash>
        std::string name;
        bool male = false;
        std::string outfit;    // hosted id of the top bundle
        std::string topColor;  // RRGGBB
        // The face (RRGGBB): skin, lips and brows; a made-up face wears the makeup set.
        std::string skinColor, lipsColor, browColor, hairColor;
        bool madeUp = false;
    };
    static const std::vector<Character>& Characters();

    // The character's avatar description (the platform's metadata document).
    static std::string Description(const Character& character);
    // A hosted avatar bundle whose primary asset is "assets/<id>.prefab": the synthetic body's top
    // in its wearer's colour.
    static std::vector<std::uint8_t> Outfit(const std::string& id);
    // Her picture for the platform's answer: a portrait as a PNG data address.
    static std::string Thumbnail(const Character& character);
    // A plain PNG of one colour.
    static std::vector<std::uint8_t> Texture(std::uint8_t r, std::uint8_t g, std::uint8_t b, int size = 8);
    static std::vector<std::uint8_t> MakeupSet();
    // White, fading out towards the edges of the band it is laid along (the kit tints it).
    static std::vector<std::uint8_t> BandTexture(float softness);

    static constexpr const char* kLipsTexture = "TEX_LIPS_DEMO";
    static constexpr const char* kEyebrowTexture = "TEX_EYEBROW_DEMO";
    static constexpr const char* kMakeupSet = "MKS_DEMO";
    // Hosted hair bundles: long hair for her, short for him.
    static constexpr const char* kLongHair = "HAIR_DEMO_LONG";
    static constexpr const char* kShortHair = "HAIR_DEMO_SHORT";
    static const char* HairOf(const Character& character);

    // Puts all of it into the peer (before or after it starts).
    static void Serve(DovinaPlatformPeer& peer);
};

} // namespace qv
