#pragma once
// Registers the music, sound and text-plate instruction kinds under their document types.
namespace qv {

class InstructionKindRegistry;

class MediaInstructionKinds {
public:
    static void Register(InstructionKindRegistry& registry);
};

} // namespace qv
