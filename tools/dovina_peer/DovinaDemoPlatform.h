#pragma once
// What the loopback peer serves for trying the avatar road: two characters, each in its own
// outfit (a hosted top bundle with its colour), lips and eyebrow textures, and a makeup set (a zip
// of eye-shadow and blusher images). Every asset is named by a hosted id, so a stored description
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
    };
    static const std::vector<Character>& Characters();

    // The character's avatar description (the platform's metadata document).
    static std::string Description(const Character& character);
    // A hosted avatar bundle whose primary asset is "assets/<id>.prefab": the synthetic body's top
    // in its wearer's colour.
    static std::vector<std::uint8_t> Outfit(const std::string& id);
    // A plain PNG of one colour.
    static std::vector<std::uint8_t> Texture(std::uint8_t r, std::uint8_t g, std::uint8_t b, int size = 8);
    static std::vector<std::uint8_t> MakeupSet();

    static constexpr const char* kLipsTexture = "TEX_LIPS_DEMO";
    static constexpr const char* kEyebrowTexture = "TEX_EYEBROW_DEMO";
    static constexpr const char* kMakeupSet = "MKS_DEMO";

    // Puts all of it into the peer (before or after it starts).
    static void Serve(DovinaPlatformPeer& peer);
};

} // namespace qv
