#pragma once
// A linked GLES3 program's reflection: the GLES2 tables plus its uniform
// blocks, each bound to the binding point of its own index.

#include <string>
#include <unordered_map>
#include <vector>

#include "graphics_device/RenderLib/GLES2/GLES2Records.h"

namespace LustrinEngine {

struct SymbolGLES30 : SymbolGLES2 {
    int blockCount = 0;
    std::vector<int> blockSizes;                 // GL_UNIFORM_BLOCK_DATA_SIZE by block index
    std::unordered_map<std::string, int> blocks;  // whole block name → block index
};

}  // namespace LustrinEngine
