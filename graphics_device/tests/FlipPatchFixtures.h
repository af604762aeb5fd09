#pragma once
// Fixture shaders of the y-flip patchers and how the tests patch them.

#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics_device/RenderLib/GLES2/ShaderPatcher.h"

namespace flip_fixtures {

using LustrinEngine::LTGShaderType;

inline std::string dataPath(const std::string& name) {
    return std::string(CALV_SOURCE_DIR) + "/graphics_device/tests/data/flip_patch/" + name;
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline const std::vector<std::string>& fixtureNames() {
    static const std::vector<std::string> names = {"es100.frag",         "es300.frag", "es310_gather.frag",
                                                   "early_return.vert",  "five_samplers.frag",
                                                   "marker.frag",        "do_not_patch.frag"};
    return names;
}

inline LTGShaderType stageOf(const std::string& name) {
    return name.size() > 5 && name.compare(name.size() - 5, 5, ".vert") == 0 ? LTGShaderType::VERTEX
                                                                             : LTGShaderType::FRAGMENT;
}

// Patches with the first (oldPatcher) or the second patcher, as a device with
// 256 vertex uniform vectors would.
inline std::string patchWith(bool oldPatcher, LTGShaderType stage, const std::string& source,
                             std::unordered_map<std::string, uint64_t>& samplers, int maxVectors = 256) {
    const bool saved = LustrinEngine::ShaderPatcher::s_useOldPatcher;
    LustrinEngine::ShaderPatcher::useOldPatcher(oldPatcher);
    std::string out = LustrinEngine::ShaderPatcher::patch(stage, source, samplers, maxVectors);
    LustrinEngine::ShaderPatcher::useOldPatcher(saved);
    return out;
}

}  // namespace flip_fixtures
