#pragma once
// Vertex and fragment source texts as the shader descriptions a pipeline is made from.

#include <cstring>
#include <vector>

#include "graphics_device/RenderLib/GraphicDevice/DeviceRecords.h"

namespace calv_testing {

inline std::vector<LustrinEngine::ShaderDesc> stages(const char* vertex, const char* fragment) {
    LustrinEngine::ShaderDesc v;
    v.stage = LustrinEngine::LTGShaderType::VERTEX;
    v.data = vertex;
    v.size = int(std::strlen(vertex));
    LustrinEngine::ShaderDesc f;
    f.stage = LustrinEngine::LTGShaderType::FRAGMENT;
    f.data = fragment;
    f.size = int(std::strlen(fragment));
    return {v, f};
}

}  // namespace calv_testing
