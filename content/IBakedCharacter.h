#pragma once
// What a live baked character instance needs of a baked character of the character creator.
namespace qv {

class IBakedCharacter {
public:
    virtual ~IBakedCharacter() = default;
    // Frees the character's meshes, textures and objects.
    virtual void DestroyCharacter() = 0;
};

} // namespace qv
