#include "curve_engine/src/foundation2D/component/SpritePrograms.h"

#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"

namespace CurveEngine {

namespace {

// Every stage places attPosition with the model-view-projection matrix.
const char* const kTexturedVertex =
    "attribute vec2 attPosition;\n"
    "attribute vec2 attUV;\n"
    "uniform mat4 mvpMatrix;\n"
    "varying vec2 uvCoord;\n"
    "void main() {\n"
    "  gl_Position = mvpMatrix * vec4(attPosition, 0.0, 1.0);\n"
    // Images are uploaded top row first: v flips so the picture stands upright.
    "  uvCoord = vec2(attUV.x, 1.0 - attUV.y);\n"
    "}\n";

// Texels left of clampFrame (by u) are drawn, the rest is transparent; the
// colour is premultiplied, so alpha scales all four channels.
const char* const kTexturedFragment =
    "precision highp float;\n"
    "uniform sampler2D diffuseMap;\n"
    "uniform float clampFrame;\n"
    "uniform float alpha;\n"
    "varying vec2 uvCoord;\n"
    "void main() {\n"
    "  vec4 c = uvCoord.x < clampFrame ? texture2D(diffuseMap, uvCoord) : vec4(0.0);\n"
    "  gl_FragColor = c * min(alpha, 1.0);\n"
    "}\n";

// atlasFrame = (x0, y0, x1, y1): the quad's coordinate is mapped into the frame.
const char* const kAtlasFragment =
    "precision highp float;\n"
    "uniform sampler2D diffuseMap;\n"
    "uniform float clampFrame;\n"
    "uniform float alpha;\n"
    "uniform vec4 atlasFrame;\n"
    "varying vec2 uvCoord;\n"
    "void main() {\n"
    "  vec2 uv = vec2(atlasFrame.x + uvCoord.x * (atlasFrame.z - atlasFrame.x),\n"
    "                 atlasFrame.y + uvCoord.y * (atlasFrame.w - atlasFrame.y));\n"
    "  vec4 c = uv.x < clampFrame ? texture2D(diffuseMap, uv) : vec4(1.0, 0.0, 0.0, 0.0);\n"
    "  gl_FragColor = c * min(alpha, 1.0);\n"
    "}\n";

const char* const kFlatVertex =
    "attribute vec2 attPosition;\n"
    "uniform mat4 mvpMatrix;\n"
    "void main() { gl_Position = mvpMatrix * vec4(attPosition, 0.0, 1.0); }\n";

const char* const kFlatFragment =
    "precision highp float;\n"
    "uniform vec4 diffuse;\n"
    "void main() { gl_FragColor = diffuse; }\n";

const char* const kMeshVertex =
    "attribute vec2 attPosition;\n"
    "uniform mat4 mvpMatrix;\n"
    "uniform vec4 uMeshColor;\n"
    "varying vec4 meshColor;\n"
    "void main() {\n"
    "  gl_Position = mvpMatrix * vec4(attPosition, 0.0, 1.0);\n"
    "  meshColor = uMeshColor;\n"
    "}\n";

const char* const kMeshFragment =
    "precision highp float;\n"
    "varying vec4 meshColor;\n"
    "void main() { gl_FragColor = meshColor; }\n";

// Drawn without camera: the positions are taken as clip-space coordinates.
const char* const kBackgroundVertex =
    "attribute vec2 attPosition;\n"
    "attribute vec2 attUV;\n"
    "varying vec2 uvCoord;\n"
    "void main() {\n"
    "  gl_Position = vec4(attPosition, 0.0, 1.0);\n"
    "  uvCoord = vec2(attUV.x, 1.0 - attUV.y);\n"
    "}\n";

// Compiled with the image: without the define it would draw flat "diffuse".
const char* const kBackgroundFragment =
    "#define CURVE_DEFINE_DIFFUSE_MAP\n"
    "precision highp float;\n"
    "varying vec2 uvCoord;\n"
    "#ifdef CURVE_DEFINE_DIFFUSE_MAP\n"
    "uniform sampler2D diffuseMap;\n"
    "void main() { gl_FragColor = texture2D(diffuseMap, uvCoord); }\n"
    "#else\n"
    "uniform vec4 diffuse;\n"
    "void main() { gl_FragColor = diffuse; }\n"
    "#endif\n";

struct ProgramText {
    const char* name;
    const char* vertex;
    const char* fragment;
};

ProgramText textOf(SpriteProgram which) {
    switch (which) {
        case SpriteProgram::DEFAULT: return {"curve_default_sprite_program", kTexturedVertex, kTexturedFragment};
        case SpriteProgram::ATLAS: return {"curve_default_sprite_programATLAS", kTexturedVertex, kAtlasFragment};
        case SpriteProgram::NO_TEXTURE: return {"curve_default_sprite_programNO_TEXTURE", kFlatVertex, kFlatFragment};
        case SpriteProgram::PURE_COLOR: return {"curve_pure_color_program", kFlatVertex, kFlatFragment};
        case SpriteProgram::MESH: return {"curve_sprite_mesh_color_program", kMeshVertex, kMeshFragment};
        case SpriteProgram::BACKGROUND: return {"curve_background_program", kBackgroundVertex, kBackgroundFragment};
    }
    return {"curve_pure_color_program", kFlatVertex, kFlatFragment};
}

}  // namespace

const char* getSpriteProgramSource(SpriteProgram which, bool fragment) {
    const ProgramText text = textOf(which);
    return fragment ? text.fragment : text.vertex;
}

VRC::SharePtr<VRC::Program> getSpriteProgram(VRC::RenderEngine* engine, SpriteProgram which) {
    if (!engine || !engine->getProgramManager()) return nullptr;
    const ProgramText text = textOf(which);
    return engine->getProgramManager()->getOrCreateProgram(text.name, text.vertex, text.fragment);
}

}  // namespace CurveEngine
