#pragma once
// The kit's own programs, registered with the engine's shader library on first use:
// "DOVINA/Sticker" lays the avatar photograph ("_AvatarTex") over the sticker's artwork (the blit's
// source) by the photograph's alpha; "DOVINA/Room" composes the room's items over "_Color" in the
// whole target, faded towards "_Color" by 1 - "_Fill".
namespace engine {
class Shader;
}

namespace qv {

class DovinaKitShaders {
public:
    static constexpr const char* StickerShaderName = "DOVINA/Sticker";
    static constexpr const char* RoomShaderName = "DOVINA/Room";
    // The room's items in drawing order; each reads name + "Tex" (with its _ST) and name + "Alpha".
    static constexpr const char* RoomItems[] = {"_Wallpaper", "_Floor", "_TopLeft", "_TopRight", "_MiddleLeft", "_MiddleRight", "_Placeholder"};

    static engine::Shader* Sticker();
    static engine::Shader* Room();
};

} // namespace qv
