/*
 * Keeps a process-wide list of shaders and looks them up by name with a linear search. Find,
 * Register and Names first load the built-in set. A Shader made here stays at one address for the
 * life of the process, so callers may hold raw pointers. Registering a known name swaps the source
 * inside the existing object.
 */
#include "engine/Shader.h"

#include "engine/RenderBackend.h"

#include <algorithm>
#include <mutex>

namespace engine {

namespace {

struct Library {
    std::vector<std::unique_ptr<Shader>> shaders;
    bool builtinsLoaded = false;
};

Library& Lib() {
    static Library* lib = new Library();  // outlives every material and device
    return *lib;
}

Shader* FindLoaded(std::string_view name) {
    for (auto& s : Lib().shaders) {
        if (s->Name() == name) return s.get();
    }
    return nullptr;
}

void EnsureBuiltins() {
    Library& lib = Lib();
    if (lib.builtinsLoaded) return;
    // Set before the loop because Register calls back into EnsureBuiltins, which would otherwise
    // recurse without end.
    lib.builtinsLoaded = true;
    for (ShaderSource& s : detail::BuiltinShaders()) {
        if (!FindLoaded(s.name)) Shader::Register(std::move(s));
    }
}

} // namespace

Shader::Shader(ShaderSource source) : source_(std::move(source)) {}
Shader::~Shader() = default;

void Shader::SetGpu(std::unique_ptr<detail::GpuObject> gpu) const { gpu_ = std::move(gpu); }

Shader* Shader::Find(std::string_view name) {
    EnsureBuiltins();
    return FindLoaded(name);
}

Shader* Shader::Register(ShaderSource source) {
    EnsureBuiltins();
    if (Shader* existing = FindLoaded(source.name)) {
        // Name comparison is done by now, so the source can be moved. The version bump and the
        // dropped GPU object make devices build programs from the new source, and an earlier
        // compile failure is forgotten.
        existing->source_ = std::move(source);
        ++existing->version_;
        existing->supported_ = true;
        existing->gpu_.reset();
        return existing;
    }
    Lib().shaders.push_back(std::unique_ptr<Shader>(new Shader(std::move(source))));
    return Lib().shaders.back().get();
}

std::vector<std::string> Shader::Names() {
    EnsureBuiltins();
    std::vector<std::string> names;
    for (auto& s : Lib().shaders) names.push_back(s->Name());
    return names;
}

const ShaderPass& Shader::Pass(int index) const {
    // An index out of range yields a default pass with empty sources, so callers get a valid
    // reference.
    static const ShaderPass none{};
    if (index < 0 || index >= PassCount()) return none;
    return source_.passes[static_cast<std::size_t>(index)];
}

std::string Shader::VariantKeyOf(const std::vector<std::string>& enabled) const {
    std::vector<std::string> used;
    for (const std::string& k : enabled) {
        if (UsesKeyword(k)) used.push_back(k);
    }
    // Sorting and removing duplicates gives one key per set: with A and B used by the shader, {B,
    // A, B} and {A, B} both give "A B ".
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    std::string key;
    for (const std::string& k : used) key += k + ' ';
    return key;
}

const ShaderProperty* Shader::FindProperty(std::string_view name) const {
    for (const auto& p : source_.properties) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

bool Shader::UsesKeyword(std::string_view keyword) const {
    return std::find(source_.keywords.begin(), source_.keywords.end(), keyword) != source_.keywords.end();
}

} // namespace engine
