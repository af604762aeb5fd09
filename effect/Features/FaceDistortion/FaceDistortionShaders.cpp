#include "effect/Features/FaceDistortion/FaceDistortionShaders.h"

namespace VQE {
namespace face_distortion_shaders {

// Per slot k (face f, item i): the position is turned into the face's frame
// (roll r; y stretched by the aspect a = H / W so ellipses stay round on
// screen) and measured against the ellipse; d < 1 is inside.  Type 1 scales
// the position about the centre by 1 - (1 - d) * s * intensity, with s eased
// by a smoothstep; type 2 shifts it along the slot's angle by
// scale * (1 - d) * intensity, eased by smoothstep(min, max, 1 - d).  Slots
// run in order, each on the position the previous one left.
//
// The slot data is packed into vec4 arrays, so that the stage declares 102
// uniform vectors however a driver packs them (GLES 2 guarantees 128):
// u_shape[k] = (centre, radius), u_ease[k] = (scale, angle, min, max),
// u_mix[k / 2] = (intensity, type) of the even slot, then of the odd one,
// u_faces = (count of face 0, count of face 1, roll of face 0, roll of face 1).
const char* const kMeshVertex = R"(attribute vec2 attPosition;
const int KeyPointCount = 20;
const int MaxFace = 2;
uniform vec4 u_shape[40];
uniform vec4 u_ease[40];
uniform vec4 u_mix[20];
uniform vec4 u_faces;
uniform float u_aspectRatio;
varying vec2 textureCoordinate;
void main() {
    gl_Position = vec4(attPosition * 2.0 - 1.0, 0.0, 1.0);
    vec2 uv = attPosition;
    float a = u_aspectRatio;
    for (int f = 0; f < MaxFace; f++) {
        float count = f == 0 ? u_faces.x : u_faces.y;
        float roll = f == 0 ? u_faces.z : u_faces.w;
        float cr = cos(roll);
        float sr = sin(roll);
        for (int i = 0; i < KeyPointCount; i++) {
            if (float(i) >= count) break;
            int k = i + f * KeyPointCount;
            vec4 ease = u_ease[k];
            vec4 mixed = u_mix[k / 2];
            vec2 it = k == (k / 2) * 2 ? mixed.xy : mixed.zw;
            float s = ease.x;
            int type = int(it.y + 0.5);
            if (s == 0.0 || type == 0) continue;
            vec2 c = u_shape[k].xy;
            vec2 radius = u_shape[k].zw;
            vec2 v = uv - c;
            float x1 = v.x * cr - v.y * sr * a;
            float y1 = v.x * sr / a + v.y * cr;
            float e1 = x1 / radius.x;
            float e2 = y1 / (radius.y / a);
            float d = e1 * e1 + e2 * e2;
            if (d < 1.0) {
                if (type == 1) {
                    vec2 dist = d * radius;
                    vec2 delta = (radius - dist) / radius;
                    if (s > 0.0) s = smoothstep(ease.z, ease.w, s);
                    uv = c + (uv - c) * (1.0 - delta * s * it.x);
                } else if (type == 2) {
                    float w = 1.0 - d;
                    float shift = s * w * it.x;
                    float ds = smoothstep(ease.z, ease.w, w);
                    uv = uv - shift * vec2(cos(ease.y) * ds, sin(ease.y) * ds / (3.0 / 4.0 * a));
                }
            }
        }
    }
    textureCoordinate = uv;
}
)";

const char* const kSampleFragment = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture1;
void main() {
    gl_FragColor = texture2D(inputImageTexture1, textureCoordinate);
}
)";

const char* const kQuadVertex = R"(attribute vec3 attPosition;
attribute vec2 attUV;
varying vec2 textureCoordinate;
void main() {
    gl_Position = vec4(attPosition, 1.0);
    textureCoordinate = attUV;
}
)";

// Points and the position live in a space stretched by (0.72, 1.28), about a
// 9:16 frame's proportions, so the circles below are round on screen.  L, the
// eye distance, sizes every radius.  enlargeFun pulls positions towards a
// centre (the part grows), narrowFun pushes them away (it shrinks),
// stretchFun drags the neighbourhood of src by dst - src with a linear fall-off.
// The total displacement is scaled by "intensity".
const char* const kMorphFragment = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture1;
uniform float intensity;
uniform vec2 location0;
uniform vec2 location1;
uniform vec2 location2;
uniform vec2 location3;
uniform vec2 location4;
uniform vec2 location5;
uniform vec2 location6;
uniform vec2 location7;
uniform vec2 location8;
uniform vec2 location9;
uniform vec2 location10;
uniform vec2 location11;
uniform vec2 location12;
uniform vec2 location13;
uniform vec2 location14;
uniform vec2 location15;
uniform vec2 location16;
uniform vec2 location17;
const vec2 S = vec2(0.72, 1.28);

vec2 enlargeFun(vec2 c, vec2 centre, float R, float s) {
    float q = distance(c, centre) / R;
    float w = clamp(1.0 - s * (1.0 - q * q), 0.0, 1.0);
    return centre + (c - centre) * w;
}
vec2 narrowFun(vec2 c, vec2 centre, float R, float s) {
    float q = distance(c, centre) / R;
    float w = clamp(1.0 - s * (1.0 - q * q), 0.0001, 1.0);
    return centre + (c - centre) / w;
}
vec2 stretchFun(vec2 c, vec2 src, vec2 dst, float R) {
    return c - (dst - src) * clamp(1.0 - distance(c, src) / R, 0.0, 1.0);
}

void main() {
    vec2 tc = textureCoordinate;
    if (!(location3.x > 0.03 && location3.y > 0.03)) {
        gl_FragColor = texture2D(inputImageTexture1, tc);
        return;
    }
    vec2 p98 = location0 * S;
    vec2 p102 = location1 * S;
    vec2 p16 = location2 * S;
    vec2 p46 = location3 * S;
    vec2 p74 = location4 * S;
    vec2 p77 = location5 * S;
    vec2 p43 = location6 * S;
    vec2 p82 = location7 * S;
    vec2 p83 = location8 * S;
    vec2 p84 = location9 * S;
    vec2 p90 = location10 * S;
    vec2 p6 = location11 * S;
    vec2 p26 = location12 * S;
    vec2 p8 = location13 * S;
    vec2 p24 = location14 * S;
    vec2 p11 = location15 * S;
    vec2 p21 = location16 * S;
    vec2 p45 = location17 * S;
    float L = distance(p74, p77);
    // Without an eye distance there is no size to warp by.
    if (L < 1e-6) {
        gl_FragColor = texture2D(inputImageTexture1, tc);
        return;
    }
    vec2 start = tc * S;
    vec2 c = start;
    c = narrowFun(c, p74, 0.45 * L, 0.28);
    c = narrowFun(c, p77, 0.45 * L, 0.28);
    c = enlargeFun(c, p43, 1.5 * L, 0.12);
    c = stretchFun(c, p82, p82 + (p82 - p83) * 0.215, 0.35 * L);
    c = stretchFun(c, p83, p83 + (p83 - p82) * 0.215, 0.35 * L);
    c = enlargeFun(c, p46, 0.5 * L, 0.12);
    float nose = distance(p46, p16);
    vec2 v = nose > 1e-6 ? (p16 - p46) / nose : vec2(0.0);
    c = enlargeFun(c, (p98 + p102) * 0.5 + v * L * 0.041, 1.2 * L, 0.234);
    c = stretchFun(c, p84, p84 + (p84 - p90) * 0.25, 0.4 * L);
    c = stretchFun(c, p90, p90 + (p90 - p84) * 0.25, 0.4 * L);
    c = enlargeFun(c, p6 + (p46 - p6) * 0.2, 0.75 * L, 0.24);
    c = enlargeFun(c, p26 + (p46 - p26) * 0.2, 0.75 * L, 0.24);
    vec2 src = p8 + (p8 - p45) * 0.105;
    c = stretchFun(c, src, src + (src - p45) * 0.105, 1.1 * L);
    src = p24 + (p24 - p45) * 0.105;
    c = stretchFun(c, src, src + (src - p45) * 0.105, 1.1 * L);
    src = p11 + (p11 - p46) * 0.105;
    c = stretchFun(c, src, src + (src - p46) * 0.1051, 1.1 * L);
    src = p21 + (p21 - p46) * 0.105;
    c = stretchFun(c, src, src + (src - p46) * 0.1051, 1.1 * L);
    c = start + (c - start) * intensity;
    gl_FragColor = texture2D(inputImageTexture1, c / S);
}
)";

// Two faces, twelve landmarks each (face side, chin, other side, nose, two
// eyes, two eye corners, lower and upper jaw pairs).  Each face enlarges the
// eyes (a power curve inside 0.3 of the eye-corner span, x measured in 9:16
// units) and pulls the face sides, chin and jaw inwards with faceStretch.
// Every face's displacement is scaled by "intensity".  A slot whose anchor
// point (nose of the first, chin of the second) is at the frame's corner is
// empty.
const char* const kReshapeFragment = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture1;
uniform float intensity;
uniform vec2 location0;
uniform vec2 location1;
uniform vec2 location2;
uniform vec2 location3;
uniform vec2 location4;
uniform vec2 location5;
uniform vec2 location6;
uniform vec2 location7;
uniform vec2 location8;
uniform vec2 location9;
uniform vec2 location10;
uniform vec2 location11;
uniform vec2 location12;
uniform vec2 location13;
uniform vec2 location14;
uniform vec2 location15;
uniform vec2 location16;
uniform vec2 location17;
uniform vec2 location18;
uniform vec2 location19;
uniform vec2 location20;
uniform vec2 location21;
uniform vec2 location22;
uniform vec2 location23;
const vec2 S = vec2(0.72, 1.28);

vec2 faceStretch(vec2 coord, vec2 origin, vec2 target, float radius, float curve) {
    vec2 direction = target - origin;
    float len = length(direction);
    if (len > radius) direction = direction * (radius / len);
    float weight = pow(clamp(1.0 - distance(coord, origin) / radius, 0.0, 1.0), curve);
    return direction * weight;
}

vec2 eyeZoom(vec2 coord, vec2 eye, float radius) {
    float d = distance(vec2(coord.x * 0.5625, coord.y), vec2(eye.x * 0.5625, eye.y));
    if (d <= radius) coord = eye + (coord - eye) * pow(d / radius, 0.16);
    return coord;
}

// One face: sides pulled towards sideAnchorL / sideAnchorR over sideRadius
// face widths, the lower jaw over lowJawRadius face widths.
vec2 reshapeFace(vec2 coord, vec2 faceLeft, vec2 chin, vec2 faceRight, vec2 nose, vec2 eyeA, vec2 eyeB,
                 vec2 left, vec2 right, vec2 chinLeft, vec2 chinRight, vec2 chinLeftU, vec2 chinRightU,
                 vec2 sideAnchorL, vec2 sideAnchorR, float sideRadius, float lowJawRadius) {
    float faceWidth = distance(eyeA * S, eyeB * S);
    float eyeRadius = 0.3 * distance(left * S, right * S);
    if (faceWidth < 1e-6 || eyeRadius < 1e-6) return coord;
    vec2 start = coord;
    coord = eyeZoom(coord, eyeA, eyeRadius);
    coord = eyeZoom(coord, eyeB, eyeRadius);
    coord -= faceStretch(coord, faceLeft, sideAnchorL + (faceLeft - sideAnchorL) * 0.96, sideRadius * faceWidth, 1.0);
    coord -= faceStretch(coord, faceRight, sideAnchorR + (faceRight - sideAnchorR) * 0.96, sideRadius * faceWidth, 1.0);
    coord -= faceStretch(coord, chin, nose + (chin - nose) * 0.9, 1.5 * faceWidth, 1.0);
    vec2 centre = nose + (chin - nose) * 0.7;
    coord -= faceStretch(coord, chinLeft, centre + (chinLeft - centre) * 0.95, lowJawRadius * faceWidth, 1.0);
    coord -= faceStretch(coord, chinRight, centre + (chinRight - centre) * 0.95, lowJawRadius * faceWidth, 1.0);
    coord -= faceStretch(coord, chinLeftU, centre + (chinLeftU - centre) * 0.9, 1.2 * faceWidth, 1.0);
    coord -= faceStretch(coord, chinRightU, centre + (chinRightU - centre) * 0.9, 1.2 * faceWidth, 1.0);
    return start + (coord - start) * intensity;
}

void main() {
    vec2 coord = textureCoordinate;
    if (location3.x > 0.03 && location3.y > 0.03)
        coord = reshapeFace(coord, location0, location1, location2, location3, location4, location5, location6,
                            location7, location8, location9, location10, location11, location3, location3, 1.0,
                            1.2);
    if (location13.x > 0.03 && location13.y > 0.03)
        coord = reshapeFace(coord, location12, location13, location14, location15, location16, location17,
                            location18, location19, location20, location21, location22, location23, location18,
                            location19, 0.6, 1.0);
    gl_FragColor = texture2D(inputImageTexture1, coord);
}
)";

}  // namespace face_distortion_shaders
}  // namespace VQE
