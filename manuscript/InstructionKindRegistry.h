#pragma once
// The instruction kinds a manuscript can make, by document "type": each kind registers a creator
// that adds its component to the manuscript's scene object. The kinds register themselves in the
// shared registry at start-up.
#include "manuscript/TrackType.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace engine {
class Object;
}

namespace qv {

class InstructionBase;

class InstructionKindRegistry {
public:
    using Creator = std::function<InstructionBase*(engine::Object&)>;

    struct Kind {
        qv::TrackType TrackType;
        Creator create;
    };

    // The track is the one of the document type; a type without a track is refused (false).
    bool Register(const std::string& type, Creator creator);
    void Unregister(const std::string& type) { kinds_.erase(type); }
    void Clear() { kinds_.clear(); }
    const Kind* Find(const std::string& type) const;

    static InstructionKindRegistry& Shared();

private:
    std::map<std::string, Kind> kinds_;
};

} // namespace qv
