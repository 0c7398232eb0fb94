/*
 * Turns a table grouped by model phone into a map from each producer symbol to its phone, so that
 * a lookup needs only the symbol.
 */
#include "speech/SymMap.h"

#include <utility>
#include <vector>

namespace qv {

LipSyncData::SymbolMap SymMap::FillMap() {
    // Built once, on the first call; every call fills a new map from it. Each input symbol stands
    // in one row only, so row order does not matter. Some inputs are spelled like another row's
    // phone: "u" gives "uh", but the input "uh" gives "ah". A symbol must therefore be mapped once
    // only, as a second pass would turn "u" into "ah". Both silence symbols, "sil" and "_", become
    // ".".
    static const std::vector<std::pair<const char*, std::vector<const char*>>> aliases = {
        {"eh", {"@", "@0", "@1", "@2", "e", "e1", "e2", "e3", "eh", "E"}},
        {"er", {"@@", "@@0", "@@1", "@@2"}},
        {"ae", {"ae", "a", "a0", "a1", "a2"}},
        {"aq", {"aa", "aa1", "aa2"}},
        {"ay", {"ay", "ai", "ai0", "ai1", "ai2"}},
        {"aw", {"aw", "au", "au0", "au1", "au2"}},
        {"B", {"b"}},
        {"ch", {"ch"}},
        {"D", {"d"}},
        {"dh", {"dh"}},
        {"ex", {"e@", "e@0", "e@1", "e@2"}},
        {"ey", {"ei", "ei0", "ei1", "ei2"}},
        {"F", {"f"}},
        {"G", {"g"}},
        {"hh", {"hh", "h"}},
        {"ih", {"ih", "i", "i0", "i1", "i2"}},
        {"ir", {"i@", "i@0", "i@1", "i@2"}},
        {"iy", {"ii", "ii0", "ii1", "ii2", "iy"}},
        {"jh", {"jh", "zh"}},
        {"K", {"k"}},
        {"L", {"l"}},
        {"M", {"m"}},
        {"N", {"n"}},
        {"nx", {"nx"}},
        {"ax", {"ax"}},
        {"ao", {"ao"}},
        {"oh", {"o", "o0", "o1", "o2", "O"}},
        {"oy", {"oi", "oi0", "oi1", "oi2", "oy"}},
        {"ow", {"oo", "oo0", "oo1", "oo2", "ow"}},
        {"P", {"p"}},
        {"R", {"r", "R", "rx"}},
        {"S", {"s", "S"}},
        {"sh", {"sh"}},
        {"T", {"t", "T"}},
        {"th", {"th"}},
        {"uh", {"u", "u0", "u1", "u2"}},
        {"ur", {"u@", "u@0", "u@1", "u@2"}},
        {"ah", {"uh", "uh0", "uh1", "uh2"}},
        {"uw", {"uu", "uu0", "uu1", "uu2", "uw"}},
        {"V", {"v"}},
        {"W", {"w"}},
        {"Y", {"y"}},
        {"Z", {"z"}},
        {".", {"sil", "_"}},
    };
    LipSyncData::SymbolMap map;
    for (const auto& [phone, inputs] : aliases) {
        // Inverts the row: "hh" with inputs "hh" and "h" adds two entries, both leading to "hh".
        for (const char* input : inputs) map.emplace(input, phone);
    }
    return map;
}

} // namespace qv
