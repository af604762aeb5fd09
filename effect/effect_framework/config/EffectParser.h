#pragma once
// Reads an effect package folder ("config.json" and the optional
// "extra.json") into one vqe_effect_st.
//
// Package content is outside input: every path it names (links, sub-links,
// algorithm configurations, audio files, model names, scene files) must stay
// inside the package folder (model names: inside the model folder); an item
// that would leave it is refused with a level-6 log line and dropped.

#include <memory>
#include <string>

#include "effect/base/VQEError.h"
#include "effect/effect_framework/config/EffectConfig.h"

struct cJSON;

namespace VRC {
class File;
}

namespace VQE {

class EffectConfigHost;

class EffectParser {
public:
    static constexpr int kMaxVersionParts = 10;

    explicit EffectParser(EffectConfigHost* host = nullptr) : m_host(host) {}

    // Null when the package cannot be used; `error` (optional) is filled only
    // for a package made for a newer engine.
    std::unique_ptr<vqe_effect_st> parse(const std::string& folder, VQEError* error) const;
    std::unique_ptr<vqe_effect_st> parse(VRC::File* file, VQEError* error, const std::string& folder) const;

    // Splits at "." and reads each part as a decimal accumulation; at most
    // kMaxVersionParts parts are stored.
    static void parseVersion(const std::string& text, int parts[kMaxVersionParts], int& count);
    // Whether a package of `version` can run on an engine of `engineVersion`:
    // the parts both have are compared from the first; equal common parts accept.
    static bool isVersionSupported(const std::string& version, const std::string& engineVersion);

private:
    bool parseEffect(cJSON* effect, vqe_effect_st& out, const std::string& folder) const;

    EffectConfigHost* m_host;
};

}  // namespace VQE
