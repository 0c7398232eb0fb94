/*
 * Keeps a table from document type to track and creator; registering a type again replaces its
 * entry, and the pointer that Find returns lasts only until that entry is erased.
 */
#include "manuscript/InstructionKindRegistry.h"

namespace qv {

bool InstructionKindRegistry::Register(const std::string& type, Creator creator) {
    const std::optional<qv::TrackType> track = TrackTypeForEntryType(type);
    if (!track || !creator) return false;
    kinds_[type] = Kind{*track, std::move(creator)};
    return true;
}

const InstructionKindRegistry::Kind* InstructionKindRegistry::Find(const std::string& type) const {
    auto it = kinds_.find(type);
    return it == kinds_.end() ? nullptr : &it->second;
}

InstructionKindRegistry& InstructionKindRegistry::Shared() {
    static InstructionKindRegistry registry;
    return registry;
}

} // namespace qv
