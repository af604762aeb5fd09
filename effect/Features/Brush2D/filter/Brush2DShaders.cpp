#include "effect/Features/Brush2D/filter/Brush2DShaders.h"

#include <string>

#include "render_core/core/BaseShaders.h"

namespace VQE {
namespace brush2d_shaders {

const char* const kColorName = "brush2d_color";
const char* const kStrokeName = "brush2d_stroke";

// One point sprite per sample; the sample's size factor scales the brush size.
const char* const kColorVertex = R"(
attribute vec2 attPosition;
attribute vec2 attUV;
attribute float pointSize;
uniform float ptSize;
void main() {
    gl_Position = vec4(attPosition, 0.0, 1.0);
    gl_PointSize = pointSize * ptSize;
}
)";

// A round soft dot: full colour inside edgeStart (as a fraction of the
// sprite), fading to nothing at the rim by a smoothstep.
const char* const kColorFragment = R"(
precision highp float;
uniform vec4 color;
uniform float edgeStart;
void main() {
    float d = distance(gl_PointCoord, vec2(0.5));
    if (d > 0.5) discard;
    gl_FragColor = vec4(color.rgb, color.a * (1.0 - smoothstep(edgeStart, 0.5, d)));
}
)";

// As above, plus a tint read from the sampler texture where the sample lies
// and the sample's direction as a rotation for sticker stamps.
const char* const kStrokeVertex = R"(
attribute vec2 attPosition;
attribute float pointSize;
attribute vec2 pointDir;
uniform float ptSize;
uniform bool useSampler;
uniform sampler2D samplerTexture;
varying vec3 tint;
varying vec4 orientation;
void main() {
    gl_Position = vec4(attPosition, 0.0, 1.0);
    gl_PointSize = pointSize * ptSize;
    tint = useSampler ? texture2D(samplerTexture, attPosition / 2.0 + 0.5).rgb : vec3(1.0);
    orientation = vec4(pointDir.x, pointDir.y, -pointDir.y, pointDir.x);
}
)";

// A sticker stamp is read in the sprite's rotated frame; texels below 0.9
// alpha are cut so stamps keep hard edges under replace blending.  The mask
// multiplies by screen position.
const char* const kStrokeFragment = R"(
precision highp float;
uniform vec2 screenSize;
uniform vec4 color;
uniform float edgeStart;
uniform bool useMask;
uniform sampler2D maskTexture;
uniform bool useSticker;
uniform sampler2D stickerTexture;
varying vec3 tint;
varying vec4 orientation;
void main() {
    vec4 c = vec4(color.rgb * tint, color.a);
    if (useSticker) {
        mat2 m = mat2(orientation.xy, orientation.zw);
        vec2 p = m * vec2(gl_PointCoord.x - 0.5, 0.5 - gl_PointCoord.y) + 0.5;
        vec4 t = texture2D(stickerTexture, p);
        if (t.a < 0.9) discard;
        c *= t;
    } else {
        float d = distance(gl_PointCoord, vec2(0.5));
        if (d > 0.5) discard;
        c.a *= 1.0 - smoothstep(edgeStart, 0.5, d);
    }
    if (useMask) c *= texture2D(maskTexture, gl_FragCoord.xy / screenSize);
    gl_FragColor = c;
}
)";

const char* const kCanvasVertex = VRC::BASE_VERTEX_SHADER;

namespace {

// Every composite reads the stroke and the history at the fragment and
// combines them in composite(s, h).
const std::string kCompositeHead = R"(
precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D strokeTexture;
uniform sampler2D historyTexture;
vec4 composite(vec4 s, vec4 h);
void main() {
    gl_FragColor = composite(texture2D(strokeTexture, textureCoordinate), texture2D(historyTexture, textureCoordinate));
}
)";

// Paint over history: colours mix by the stroke's share of the joint
// coverage, alpha is the union of both coverages.
const std::string kCanvasColor = kCompositeHead + R"(
vec4 composite(vec4 s, vec4 h) {
    if (s.a == 0.0) return h;
    return vec4(mix(h.rgb, s.rgb, s.a / min(1.0, h.a + s.a)), 1.0 - (1.0 - h.a) * (1.0 - s.a));
}
)";

// A textured mask stroke replaces the colour and adds coverage.
const std::string kCanvasMask = kCompositeHead + R"(
vec4 composite(vec4 s, vec4 h) { return s.a == 0.0 ? h : vec4(s.rgb, min(1.0, h.a + s.a)); }
)";

// Sticker stamps cover what lies below.
const std::string kCanvasSticker = kCompositeHead + R"(
vec4 composite(vec4 s, vec4 h) { return s.a == 0.0 ? h : s; }
)";

// The eraser takes its coverage away from the history.
const std::string kCanvasEraser = kCompositeHead + R"(
vec4 composite(vec4 s, vec4 h) { return vec4(h.rgb, max(0.0, h.a - s.a)); }
)";

}  // namespace

CompositeProgram compositeFor(int brushType) {
    if (brushType >= 8) return {"brush2d_canvas_eraser", kCanvasEraser.c_str()};
    if (brushType >= 4) return {"brush2d_canvas_sticker", kCanvasSticker.c_str()};
    if (brushType >= 2) return {"brush2d_canvas_mask", kCanvasMask.c_str()};
    return {"brush2d_canvas_color", kCanvasColor.c_str()};
}

}  // namespace brush2d_shaders
}  // namespace VQE
