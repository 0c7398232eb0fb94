#pragma once
// The blit shader packs by name. Until rendering lands a pack is only its name.
#include <map>
#include <memory>
#include <string>

namespace qv {

class ShaderPack {
public:
    explicit ShaderPack(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

class ShaderLibrary {
public:
    // Registers "PreviewBlit", "BlackAndWhite" and "Sepia".
    ShaderLibrary();
    // None for a name it does not hold.
    ShaderPack* GetShader(const std::string& name) const;

private:
    std::map<std::string, std::unique_ptr<ShaderPack>> packs_;
};

} // namespace qv
