#pragma once
// The directory of interaction controller templates, a built-in resource: an ordered list of
// (type, template) entries in which the first entry matching a requested type wins.
//   {"controllers": {"<template name>": {"class": "HugInteraction", ...settings}},
//    "entries": [{"stance", "interaction", "role", "modifier", "controller": "<template name>"}]}
#include "animation/actors/TypeControllerPair.h"

#include "engine/Json.h"

#include <memory>
#include <string_view>
#include <vector>

namespace qv {

class InteractionsRigManagerData {
public:
    static constexpr const char* RESOURCE_PATH = "Rigging/InteractionsRigData";
    static constexpr std::size_t MAX_ENTRIES = 256;

    // Null when the resource is missing or not rig data (logged).
    static std::shared_ptr<const InteractionsRigManagerData> Load(std::string_view path = RESOURCE_PATH);
    // Entries naming an unknown template or class are dropped (logged); null when it is no object.
    static std::shared_ptr<const InteractionsRigManagerData> FromJson(const engine::Json& json);

    const std::vector<TypeControllerPair>& Entries() const { return entries; }
    // The template of the first entry whose type equals the given one; none (logged) otherwise.
    std::shared_ptr<const InteractionControllerTemplate> GetController(const InteractionTypeData& type) const;

    // "stance - interaction - role - modifier".
    static std::string Describe(const InteractionTypeData& type);

private:
    std::vector<TypeControllerPair> entries;
};

} // namespace qv
