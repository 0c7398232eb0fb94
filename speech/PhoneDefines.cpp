/*
 * Holds the phone targets and speed limits of the lip-sync tracks and builds tracks from them. The
 * table is written by phone group for easy reading, then turned once into one phone map per track.
 * FillTracks gives each new track a pointer to its map, so recordings share the definitions but
 * not their running state.
 */
#include "speech/PhoneDefines.h"

#include <array>
#include <initializer_list>
#include <memory>
#include <optional>

namespace qv {
namespace {

using Targets = std::optional<std::vector<float>>;  // nullopt: the track does not define the phone
const Targets kNone = std::nullopt;

// Phones with the same targets share a row; the array index is the track number. An array written
// with fewer than nine entries still compiles, and the tracks left out count as undefined, so keep
// every row at full length.
struct PhoneRow {
    std::vector<const char*> phones;
    std::array<Targets, PhoneDefines::TrackCount> tracks;
};

// Wraps a target list so that it counts as a definition even when empty: T({}) holds an empty
// vector, while kNone holds nothing.
Targets T(std::initializer_list<float> values) { return std::vector<float>(values); }

// Track 1 defines no phone. An empty target list still makes a definition: it places no points
// but ends the segment before it.
std::vector<PhoneRow> Rows() {
    // For example, "B" has targets on two tracks only: 1.01 then 1.02 on track 4, and 0.05 on
    // track 8. Each phone stands in one row; if it were repeated, the later row would replace its
    // targets on the tracks that row defines.
    return {
        {{"B", "M", "P"}, {kNone, kNone, kNone, kNone, T({1.01f, 1.02f}), kNone, kNone, kNone, T({0.05f})}},
        {{"D", "N", "R", "T"}, {T({0.16f}), kNone, T({0}), kNone, T({0}), T({1.66f}), T({0.5f}), kNone, kNone}},
        {{"uh", "ae", "ah", "ax", "eh"},
         {T({0.26f}), kNone, T({0}), T({0.07f}), T({0}), T({0.02f}), T({0.5f}), T({0.82f}), T({0})}},
        {{"ex"}, {T({0.25f}), kNone, T({0}), T({0}), T({0}), T({0}), T({0.5f}), T({0.73f}), T({0})}},
        {{"ey"},
         {T({0.2f, 0.12f}), kNone, T({0}), T({0.02f}), T({0}), T({0.02f}), T({0.5f}), T({0.87f, 0.8f}), T({0})}},
        {{"F", "V"}, {kNone, kNone, T({1, 1}), kNone, T({0}), kNone, kNone, kNone, T({0})}},
        {{"G", "K", "hh", "nx"}, {kNone, kNone, T({0}), kNone, T({0}), T({0}), kNone, kNone, kNone}},
        {{"fr", "hf", "hr", "ar", "!", ",", ".", "sil", "lf", "{", "}", "?"},
         {T({0.09f}), kNone, T({0}), T({0}), T({0.05f}), T({0}), T({0.5f}), T({0.68f}), T({0})}},
        {{"L"}, {T({0.16f}), kNone, T({0}), kNone, T({0}), T({1.66f}), T({}), kNone, kNone}},
        {{"ur", "uw", "ao"}, {T({0.35f}), kNone, T({0}), T({0.37f}), T({0}), T({0}), T({0.5f}), T({0.8f}), T({0})}},
        {{"oh"}, {T({0.25f}), kNone, T({0}), T({0.3f}), T({0}), T({0}), T({0.5f}), T({0.75f}), T({0})}},
        {{"S", "Z"}, {T({0.07f}), kNone, T({0}), kNone, T({0}), T({0.5f}), T({0.5f}), kNone, kNone}},
        {{"W"}, {T({0.25f}), kNone, T({0}), T({0.51f}), T({0}), T({0}), T({0.5f}), kNone, T({0.12f})}},
        {{"ih"}, {T({0.14f}), kNone, T({0}), T({0.05f}), T({0}), T({0}), T({0.5f}), T({0.84f}), T({0.16f})}},
        {{"Y", "jh", "ch", "zh", "sh"},
         {T({0.14f}), kNone, T({0}), T({0.16f}), T({0.02f}), kNone, kNone, T({0.96f}), T({0.3f})}},
        {{"aq"}, {T({0.3f}), kNone, T({0}), T({0}), T({0}), T({0}), T({0.5f}), T({0.68f}), T({0})}},
        {{"ow"}, {T({0.26f, 0.21f}), kNone, T({0}), T({0.16f, 0.37f}), T({0}), T({0}), T({0.5f}), T({0.66f}), T({0})}},
        {{"aw"}, {T({0.35f, 0.3f}), kNone, T({0}), T({0.07f, 0.44f}), T({0}), T({0}), T({0.5f}), T({0.82f}), T({0})}},
        {{"oy"}, {T({0.25f}), kNone, T({0}), T({0}), T({0}), T({0}), T({0.5f}), T({0.75f}), T({0})}},
        {{"ay"}, {T({0.28f, 0.18f}), kNone, T({0}), T({0}), T({0}), T({0}), T({0.5f}), T({0.66f, 0.8f}), T({0})}},
        {{"ir", "er"}, {T({0.3f}), kNone, T({0}), T({0.19f}), T({0}), T({0.66f}), T({0}), T({0.73f}), T({0.14f})}},
        {{"iy"}, {T({0.12f}), kNone, T({0}), T({0}), T({0}), T({0}), T({0.5f}), T({0.96f}), T({0})}},
        {{"dh", "th"}, {T({0.21f}), kNone, T({0}), kNone, T({0}), T({1.01f, 1.01f}), T({0.7f}), kNone, kNone}},
    };
}

// Indexed by track number like the table's rows. A missing entry would silently become 0.
constexpr std::array<float, PhoneDefines::TrackCount> kMaxVel = {75, 30, 45, 20, 50, 25, 50, 50, 50};

using DefineMap = LipSyncData::Parameter::DefineMap;

// The function-local static is built on the first call, which the language makes safe across
// threads, and lives until the program ends. The maps are const because tracks in use at the same
// time point to them.
const std::array<std::shared_ptr<const DefineMap>, PhoneDefines::TrackCount>& SharedDefinitions() {
    static const auto definitions = [] {
        std::array<DefineMap, PhoneDefines::TrackCount> maps;
        for (const PhoneRow& row : Rows()) {
            for (std::size_t track = 0; track < maps.size(); ++track) {
                // Skipping undefined tracks keeps the phone out of that map altogether, which
                // differs from storing an empty target list.
                if (!row.tracks[track]) continue;
                for (const char* phone : row.phones) maps[track][phone] = LipSyncData::PhoneDefine{*row.tracks[track]};
            }
        }
        std::array<std::shared_ptr<const DefineMap>, PhoneDefines::TrackCount> shared;
        for (std::size_t track = 0; track < maps.size(); ++track) {
            // Track 1 gets a map too, an empty one, so no track is left with a null pointer.
            shared[track] = std::make_shared<const DefineMap>(std::move(maps[track]));
        }
        return shared;
    }();
    return definitions;
}

} // namespace

std::vector<Track> PhoneDefines::FillTracks() {
    const auto& definitions = SharedDefinitions();
    std::vector<Track> tracks;
    tracks.reserve(TrackCount);
    // The position in the result is the track number, which must match the rows of ParMap: track i
    // is weighted by row i + 1.
    for (std::size_t i = 0; i < static_cast<std::size_t>(TrackCount); ++i) {
        LipSyncData::Parameter parameter;
        parameter.maxvel = kMaxVel[i];
        parameter.defs = definitions[i];
        tracks.emplace_back(std::move(parameter));
    }
    return tracks;
}

} // namespace qv
