#pragma once
// The shader programs the 2D engine draws with, created by name in a render
// engine's program manager (compiled once per name and engine).

#include "render_core/core/SharePtr.h"

namespace VRC {
class Program;
class RenderEngine;
}  // namespace VRC

namespace CurveEngine {

enum class SpriteProgram {
    DEFAULT,     // "curve_default_sprite_program": textured
    ATLAS,       // "curve_default_sprite_programATLAS": one atlas frame
    NO_TEXTURE,  // "curve_default_sprite_programNO_TEXTURE": flat "diffuse"
    PURE_COLOR,  // "curve_pure_color_program": flat "diffuse"
    MESH,        // the mesh renderer's flat "uMeshColor"
    BACKGROUND,  // "curve_background_program": positions are clip space, no matrix
};

// The GLSL text of a program's vertex or fragment stage.
const char* getSpriteProgramSource(SpriteProgram which, bool fragment);

// Null (and the program manager's log line) when it fails to build.
VRC::SharePtr<VRC::Program> getSpriteProgram(VRC::RenderEngine* engine, SpriteProgram which);

}  // namespace CurveEngine
