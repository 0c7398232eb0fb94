/*
 * Builds a probe set from JSON, turning every exception on the way into a logged error and a null
 * result, so callers never get a half-filled set.
 */
#include "engine/LightProbes.h"

#include "engine/Log.h"

namespace engine {

std::shared_ptr<LightProbes> LightProbes::FromJson(const Json& json) {
    try {
        auto probes = std::make_shared<LightProbes>();
        for (const Json& p : json.at("positions")) {
            probes->positions.push_back({p.at(0).get<float>(), p.at(1).get<float>(), p.at(2).get<float>()});
        }
        // The coefficients may be missing altogether, but "positions" may not: at() throws without
        // it.
        for (const Json& c : json.value("coefficients", Json::array())) {
            if (c.size() != 27) throw std::runtime_error("a probe needs 27 coefficients");
            Coefficients k{};
            for (std::size_t i = 0; i < k.size(); ++i) k[i] = c.at(i).get<float>();
            probes->bakedProbes.push_back(k);
        }
        if (!probes->bakedProbes.empty() && probes->bakedProbes.size() != probes->positions.size()) {
            throw std::runtime_error("coefficients for " + std::to_string(probes->bakedProbes.size()) + " of " +
                                     std::to_string(probes->positions.size()) + " probes");
        }
        // Only a set without coefficients grows here: 4 positions and no coefficients give 4
        // probes of zeros, which keeps both vectors the same length.
        probes->bakedProbes.resize(probes->positions.size(), Coefficients{});
        return probes;
    } catch (const std::exception& e) {
        Log::Error(std::string("Light probes are invalid: ") + e.what());
        return nullptr;
    }
}

} // namespace engine
