// makeupgen: writes the example makeup packages.
//
//   makeupgen <out folder>
//
// Every package is a folder <out>/<name> with content.json, makeup.json, the
// standard-face key-point file and the part materials.  The standard face is
// the engine's 106-point standard face scaled to a 512 x 512 image; the
// materials are drawn on that image, so they sit where the face mesh puts
// them.  The output is deterministic; a test regenerates the committed
// packages and compares them file by file.
//
// A package is an entry of the table in packages(): its parts as JSON texts
// and the images they name.  New part types add their parts and materials
// there.

#include <stb_image_write.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "effect/algorithm/FaceMesh/FaceZV106.h"

namespace {

constexpr int kSize = 512;

using Points = std::vector<VRC::Vec2>;

struct Image {
    std::string path;  // relative to the package
    std::vector<unsigned char> rgba;
    int size = kSize;  // square side
};

struct Package {
    std::string name;
    std::string tag;
    std::vector<std::string> parts;  // JSON objects of "filters"
    std::vector<Image> images;
    std::vector<std::pair<std::string, std::string>> texts;  // shader files: path, text
};

// The standard face on the standard-face image.
Points standardFace() {
    const VRC::Vec2* s = VQE::FaceZV106::stdFace106();
    Points p;
    for (int i = 0; i < 106; ++i) p.emplace_back(s[i].x * kSize, s[i].y * kSize);
    return p;
}

Points pick(const Points& face, std::initializer_list<int> indices) {
    Points out;
    for (int i : indices) out.push_back(face[static_cast<size_t>(i)]);
    return out;
}

bool inside(const Points& polygon, float x, float y) {
    bool in = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const VRC::Vec2& a = polygon[i];
        const VRC::Vec2& b = polygon[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// An image of one colour whose alpha is given per pixel centre (0..1).
Image paint(const std::string& path, const unsigned char colour[3], const std::function<float(float, float)>& alpha) {
    Image image{path, std::vector<unsigned char>(static_cast<size_t>(kSize * kSize * 4), 0)};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float a = alpha(x + 0.5f, y + 0.5f);
            if (a <= 0.f) continue;
            unsigned char* p = &image.rgba[static_cast<size_t>((y * kSize + x) * 4)];
            p[0] = colour[0], p[1] = colour[1], p[2] = colour[2];
            p[3] = static_cast<unsigned char>(std::lround((a > 1.f ? 1.f : a) * 255.f));
        }
    return image;
}

// Blush: a soft disc on each cheek, between the jaw and the nose.
Image blush(const Points& face) {
    const unsigned char colour[3] = {232, 120, 128};
    const VRC::Vec2 nose = face[46];
    const auto lerp = [](const VRC::Vec2& a, const VRC::Vec2& b, float t) {
        return VRC::Vec2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    };
    const VRC::Vec2 centres[2] = {lerp(face[6], nose, 0.3f), lerp(face[26], nose, 0.3f)};
    const float radius = 0.45f * std::hypot(face[77].x - face[74].x, face[77].y - face[74].y);
    return paint("mask/mask000.png", colour, [&](float x, float y) {
        float a = 0.f;
        for (const VRC::Vec2& c : centres) {
            const float t = std::hypot(x - c.x, y - c.y) / radius;
            if (t < 1.f) a += 0.6f * (1.f - t * t) * (1.f - t * t);
        }
        return a;
    });
}

// Lip mask of the key-point lips: red is the lip area of a closed mouth (the
// whole outer contour), green that of an open one (without the opening).
Image lipMask(const Points& face) {
    const Points outer = pick(face, {84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95});
    const Points opening = pick(face, {96, 97, 98, 99, 100, 101, 102, 103});
    Image image{"lipmask/lipmask000.png", std::vector<unsigned char>(static_cast<size_t>(kSize * kSize * 4), 0)};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            unsigned char* p = &image.rgba[static_cast<size_t>((y * kSize + x) * 4)];
            const bool lip = inside(outer, px, py);
            p[0] = lip ? 255 : 0;
            p[1] = lip && !inside(opening, px, py) ? 255 : 0;
            p[3] = 255;
        }
    return image;
}

// A 64 x 64 lookup table (4 x 4 tiles of a 16-level cube) that pulls every
// colour halfway towards a rose lipstick of the same brightness.
Image lipLookup(const std::string& path) {
    Image image{path, std::vector<unsigned char>(64 * 64 * 4, 255), 64};
    const float rose[3] = {0.86f, 0.22f, 0.36f};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float c[3] = {(x % 16) / 15.f, (y % 16) / 15.f, ((y / 16) * 4 + x / 16) / 15.f};
            const float luma = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
            unsigned char* p = &image.rgba[static_cast<size_t>((y * 64 + x) * 4)];
            for (int k = 0; k < 3; ++k) {
                const float v = 0.5f * c[k] + 0.5f * rose[k] * (0.4f + luma);
                p[k] = static_cast<unsigned char>(std::lround((v > 1.f ? 1.f : v) * 255.f));
            }
        }
    return image;
}

// Region mask of the eye detail: blue over the eyes, red under them (the
// pouches), green along the nasolabial folds.
Image eyeRegions(const Points& face) {
    Image image{"region/region000.png", std::vector<unsigned char>(static_cast<size_t>(kSize * kSize * 4), 0)};
    const Points eyes[2] = {pick(face, {52, 53, 72, 54, 55, 56, 73, 57}), pick(face, {58, 59, 75, 60, 61, 62, 76, 63})};
    const float eyeWidth = std::hypot(face[55].x - face[52].x, face[55].y - face[52].y);
    const struct {
        VRC::Vec2 from, to;
    } folds[2] = {{face[82], face[84]}, {face[83], face[90]}};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            unsigned char* p = &image.rgba[static_cast<size_t>((y * kSize + x) * 4)];
            p[3] = 255;
            for (const Points& eye : eyes) {
                if (inside(eye, px, py)) p[2] = 255;
                // The pouch: a band below the eye's lower lid.
                const VRC::Vec2 lower = eye[6];
                const float dx = (px - lower.x) / (0.6f * eyeWidth), dy = (py - lower.y - 0.25f * eyeWidth) / (0.18f * eyeWidth);
                if (p[2] == 0 && dx * dx + dy * dy < 1.f) p[0] = 255;
            }
            for (const auto& f : folds) {
                const float lx = f.to.x - f.from.x, ly = f.to.y - f.from.y;
                const float t = ((px - f.from.x) * lx + (py - f.from.y) * ly) / (lx * lx + ly * ly);
                if (t < 0.f || t > 1.f) continue;
                const float d = std::hypot(px - (f.from.x + t * lx), py - (f.from.y + t * ly));
                if (d < 0.08f * eyeWidth + 6.f) p[1] = 255;
            }
        }
    return image;
}

// Glitter: sparse bright specks, the same every run.
Image glitter(const std::string& path) {
    Image image{path, std::vector<unsigned char>(static_cast<size_t>(kSize * kSize * 4), 0)};
    uint32_t state = 12345u;
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        state = state * 1664525u + 1013904223u;
        const unsigned char v = (state >> 24) > 247 ? 255 : 0;
        image.rgba[i] = image.rgba[i + 1] = image.rgba[i + 2] = v;
        image.rgba[i + 3] = 255;
    }
    return image;
}

// The 512 x 512 table of the V4 colour shader: 8 x 8 tiles of a 64-level
// cube, the identity.
Image identity512() {
    Image image{"lut512.png", std::vector<unsigned char>(static_cast<size_t>(kSize * kSize * 4), 255)};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            unsigned char* p = &image.rgba[static_cast<size_t>((y * kSize + x) * 4)];
            p[0] = static_cast<unsigned char>(std::lround((x % 64) * 255.f / 63.f));
            p[1] = static_cast<unsigned char>(std::lround((y % 64) * 255.f / 63.f));
            p[2] = static_cast<unsigned char>(std::lround(((y / 64) * 8 + x / 64) * 255.f / 63.f));
        }
    return image;
}

// The V4 mask.png: white wherever the package shader may colour.
Image whiteMask() {
    return Image{"mask.png", std::vector<unsigned char>(static_cast<size_t>(kSize * kSize * 4), 255)};
}

// The V4 gloss pass keeps a slowly following highlight: the brightness of
// the lips at the sample points, mixed with the previous gloss.
const char* const kGlossVert = R"(attribute vec2 attPosition;
uniform mat4 uMVPMatrix;
varying vec2 texCoord;
void main() {
    gl_Position = uMVPMatrix * vec4(attPosition, 0.0, 1.0);
    texCoord = 0.5 * gl_Position.xy + 0.5;
}
)";
const char* const kGlossFrag = R"(precision highp float;
varying vec2 texCoord;
uniform sampler2D inputImageTexture;
uniform sampler2D prevGlossTexture;
uniform vec4 samplePoints[11];
void main() {
    float peak = 0.0;
    for (int i = 0; i < 11; i++) {
        peak = max(peak, dot(texture2D(inputImageTexture, samplePoints[i].xy).rgb, vec3(0.299, 0.587, 0.114)));
        peak = max(peak, dot(texture2D(inputImageTexture, samplePoints[i].zw).rgb, vec3(0.299, 0.587, 0.114)));
    }
    float here = dot(texture2D(inputImageTexture, texCoord).rgb, vec3(0.299, 0.587, 0.114));
    float gloss = smoothstep(0.8 * peak, peak, here);
    gl_FragColor = mix(texture2D(prevGlossTexture, texCoord), vec4(vec3(gloss), 1.0), 0.5);
}
)";
// The V4 colour pass: the mouth colour multiplied into the lips under the
// detector's lip mask, with the gloss added on top.
const char* const kColourVert = R"(attribute vec2 attPosition;
attribute vec2 attUV;
attribute float attOpacity;
uniform mat4 uMVPMatrix;
uniform mat4 uSTMatrix;
uniform mat4 uSegMatrix;
varying vec2 texCoord;
varying vec2 maskCoord;
varying vec2 segCoord;
varying float opacity;
void main() {
    gl_Position = uMVPMatrix * vec4(attPosition, 0.0, 1.0);
    texCoord = 0.5 * gl_Position.xy + 0.5;
    maskCoord = (uSTMatrix * vec4(attUV, 0.0, 1.0)).xy;
    segCoord = (uSegMatrix * vec4(attPosition, 0.0, 1.0)).xy;
    opacity = attOpacity;
}
)";
const char* const kColourFrag = R"(precision highp float;
varying vec2 texCoord;
varying vec2 maskCoord;
varying vec2 segCoord;
varying float opacity;
uniform sampler2D inputImageTexture;
uniform sampler2D glossTexture;
uniform sampler2D segMaskTexture;
uniform sampler2D maskTexture;
uniform vec4 uMouthColor;
uniform vec4 uSpecularColor;
uniform float intensity;
void main() {
    vec4 src = texture2D(inputImageTexture, texCoord);
    float lip = texture2D(segMaskTexture, segCoord).r * texture2D(maskTexture, maskCoord).r;
    if (segCoord.x < 0.0 || segCoord.x > 1.0 || segCoord.y < 0.0 || segCoord.y > 1.0) lip = 0.0;
    float luma = dot(src.rgb, vec3(0.299, 0.587, 0.114));
    vec3 colour = uMouthColor.rgb * (0.35 + luma);
    colour += uSpecularColor.rgb * uSpecularColor.a * texture2D(glossTexture, texCoord).r * 0.5;
    gl_FragColor = vec4(mix(src.rgb, clamp(colour, 0.0, 1.0), lip * uMouthColor.a * intensity * opacity), src.a);
}
)";

std::string sequence(const char* path, const char* name, int count = 1, const char* key = "2d_sequence_resources") {
    return std::string("\"") + key + "\": {\"imageCount\": " + std::to_string(count) + ", \"path\": \"" + path +
           "\", \"name\": \"" + name + "\", \"imageInterval\": 0}";
}

const char* const kRect = R"("rect": {"x": 0, "y": 0, "width": 512, "height": 512}, )";

// Eye shadow, frame k of 3: a soft band over each upper lid that grows with k.
Image eyeShadow(const Points& face, int k) {
    const unsigned char colour[3] = {static_cast<unsigned char>(150 + 30 * k), 70, 170};
    const VRC::Vec2 centres[2] = {face[72], face[75]};
    const float radius = (0.8f + 0.15f * k) * std::hypot(face[55].x - face[52].x, face[55].y - face[52].y) * 0.5f;
    char path[32];
    std::snprintf(path, sizeof(path), "eye/eye%03d.png", k);
    return paint(path, colour, [&](float x, float y) {
        float a = 0.f;
        for (const VRC::Vec2& c : centres) {
            const float t = std::hypot(x - c.x, (y - c.y + radius * 0.4f) * 1.6f) / radius;
            if (t < 1.f) a += 0.7f * (1.f - t * t);
        }
        return a;
    });
}

// Mouth materials: a gloss over the lips while open, a tint while closed.
Image mouthMaterial(const Points& face, const char* path, const unsigned char colour[3], float alpha) {
    const Points outer = pick(face, {84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95});
    return paint(path, colour, [&](float x, float y) { return inside(outer, x, y) ? alpha : 0.f; });
}

// Teeth mask: blue inside the mouth opening.
Image teethMask(const Points& face) {
    const unsigned char colour[3] = {0, 0, 255};
    const Points opening = pick(face, {96, 97, 98, 99, 100, 101, 102, 103});
    Image image = paint("teeth/teeth000.png", colour, [&](float x, float y) { return inside(opening, x, y) ? 1.f : 0.f; });
    for (size_t i = 0; i < image.rgba.size(); i += 4) image.rgba[i + 3] = 255;
    return image;
}

// A 64 x 64 colour cube that brightens and cools slightly: 4 x 4 tiles of
// 16 x 16 cells, blue level by tile, red and green by cell.
Image teethLookup() {
    Image lut{"teethlut/lut000.png", std::vector<unsigned char>(64 * 64 * 4), 64};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            unsigned char* p = &lut.rgba[static_cast<size_t>((y * 64 + x) * 4)];
            const float r = (x % 16) / 15.f, g = (y % 16) / 15.f, b = ((y / 16) * 4 + x / 16) / 15.f;
            const auto lift = [](float v, float add) { return static_cast<unsigned char>(std::lround(std::fmin(1.f, v * 0.8f + add) * 255.f)); };
            p[0] = lift(r, 0.2f), p[1] = lift(g, 0.21f), p[2] = lift(b, 0.24f), p[3] = 255;
        }
    return lut;
}

// Blend mask: white over the face, black elsewhere (the frame comes back there).
Image blendMask(const Points& face) {
    const unsigned char white[3] = {255, 255, 255};
    Points hull = pick(face, {0, 4, 8, 12, 16, 20, 24, 28, 32});
    hull.push_back(face[42]);
    hull.push_back(face[33]);
    Image image = paint("blend/blend000.png", white, [&](float x, float y) { return inside(hull, x, y) ? 1.f : 0.f; });
    for (size_t i = 0; i < image.rgba.size(); i += 4) image.rgba[i + 3] = 255;
    return image;
}

// A resource entry of `count` images under any key.
std::string resource(const char* key, const char* path, const char* name, int count = 1) {
    return std::string("\"") + key + "\": {\"imageCount\": " + std::to_string(count) + ", \"path\": \"" + path +
           "\", \"name\": \"" + name + "\", \"imageInterval\": 0}";
}

float distanceTo(const VRC::Vec2& p, const VRC::Vec2& a, const VRC::Vec2& b) {
    const float vx = b.x - a.x, vy = b.y - a.y;
    const float len2 = vx * vx + vy * vy;
    const float t = len2 > 0.f ? std::fmax(0.f, std::fmin(1.f, ((p.x - a.x) * vx + (p.y - a.y) * vy) / len2)) : 0.f;
    return std::hypot(p.x - (a.x + t * vx), p.y - (a.y + t * vy));
}

float distanceToLine(const Points& line, float x, float y) {
    float best = 1e9f;
    for (size_t i = 0; i + 1 < line.size(); ++i) best = std::fmin(best, distanceTo(VRC::Vec2(x, y), line[i], line[i + 1]));
    return best;
}

// The brows of the standard face (upper edge then lower edge back).
Points browOutline(const Points& face, bool left) {
    return left ? pick(face, {33, 34, 35, 36, 37, 67, 66, 65, 64}) : pick(face, {38, 39, 40, 41, 42, 71, 70, 69, 68});
}

// Brow material: a soft brown over both brows; its thinning mask: white there.
Image browMaterial(const Points& face) {
    const unsigned char colour[3] = {92, 60, 40};
    const Points l = browOutline(face, true), r = browOutline(face, false);
    return paint("brow/brow000.png", colour, [&](float x, float y) { return inside(l, x, y) || inside(r, x, y) ? 0.7f : 0.f; });
}

Image browMask(const Points& face) {
    const unsigned char white[3] = {255, 255, 255};
    const Points l = browOutline(face, true), r = browOutline(face, false);
    return paint("brow/mask000.png", white, [&](float x, float y) {
        const float d = std::fmin(distanceToLine(l, x, y), distanceToLine(r, x, y));
        return inside(l, x, y) || inside(r, x, y) || d < 4.f ? 1.f : 0.f;
    });
}

// Lashes: a dark band just above each upper lid; 001 a thinner one.
Image lashes(const Points& face, const char* path, float width) {
    const unsigned char colour[3] = {20, 16, 16};
    const Points left = pick(face, {52, 53, 72, 54, 55}), right = pick(face, {58, 59, 75, 60, 61});
    return paint(path, colour, [&](float x, float y) {
        const float d = std::fmin(distanceToLine(left, x, y + width / 2), distanceToLine(right, x, y + width / 2));
        return d < width / 2 ? 0.85f : 0.f;
    });
}

// The iris in the pupil layout (0..1 of the image): a coloured ring-shaded disc.
Image iris() {
    const unsigned char colour[3] = {60, 130, 200};
    return paint("pupil/iris000.png", colour, [](float x, float y) {
        const float r = std::hypot(x / kSize - 0.5f, y / kSize - 0.5f) / 0.42f;
        return r < 1.f ? 0.9f - 0.3f * r * r : 0.f;
    });
}

Image reflect() {
    const unsigned char white[3] = {255, 255, 255};
    return paint("pupil/reflect000.png", white, [](float x, float y) {
        const float r = std::hypot(x / kSize - 0.38f, y / kSize - 0.36f) / 0.08f;
        return r < 1.f ? 1.f - r : 0.f;
    });
}

// Where the eyes are open: the irises show only there.
Image eyeOpening(const Points& face) {
    const unsigned char white[3] = {255, 255, 255};
    const Points l = pick(face, {52, 53, 72, 54, 55, 56, 73, 57}), r = pick(face, {58, 59, 75, 60, 61, 62, 76, 63});
    return paint("pupil/mask000.png", white, [&](float x, float y) { return inside(l, x, y) || inside(r, x, y) ? 1.f : 0.f; });
}

// A higher arch for the liquify part: 13 points along each brow's upper edge,
// lifted most in the middle.
std::string archPoints(const Points& face, bool left) {
    const Points edge = left ? pick(face, {33, 34, 35, 36, 37}) : pick(face, {38, 39, 40, 41, 42});
    const float height = std::hypot(face[left ? 35 : 40].x - face[left ? 65 : 70].x, face[left ? 35 : 40].y - face[left ? 65 : 70].y);
    std::string out;
    char number[32];
    for (int i = 0; i < 13; ++i) {
        const float t = i / 12.f * 4.f;
        const int k = std::min(3, static_cast<int>(t));
        const float f = t - k;
        const float x = edge[k].x + (edge[k + 1].x - edge[k].x) * f;
        const float y = edge[k].y + (edge[k + 1].y - edge[k].y) * f - 0.4f * height * std::sin(3.14159265f * i / 12.f);
        std::snprintf(number, sizeof(number), "%s%.2f, %.2f", i ? ", " : "", x, y);
        out += number;
    }
    return out;
}

std::vector<Package> packages() {
    const Points face = standardFace();
    std::vector<Package> out;
    // The demonstration package: a blush mask, an animated eye shadow,
    // brows with thinning, a liquify part (drawn on the 240-point CV model
    // only), lashes, coloured irises with a reflect, mouth and teeth, the lip
    // parts, the blend layer and, on top of them all, the face mesh as green
    // points.
    const std::string rect = R"("rect": {"x": 0, "y": 0, "width": 512, "height": 512})";
    const unsigned char gloss[3] = {210, 60, 90}, tint[3] = {170, 50, 70};
    out.push_back({"demo",
                   "makeup_demo",
                   {R"({"filterType": "mask", "zPosition": 2, "intensity": 0.8, "blendMode": 0, )" +
                        std::string(kRect) + sequence("mask/", "mask") + "}",
                    R"({"filterType": "eye_part", "zPosition": 3, "intensity": 0.9, "blendMode": 0, "fps": 10, )" +
                        std::string(kRect) + sequence("eye/", "eye", 3) + "}",
                    R"({"filterType": "brow", "zPosition": 4, "intensity": 0.8, "blendMode": 15, )" + rect + ", " +
                        resource("blend_resources", "brow/", "brow") + ", " + resource("mask_resources", "brow/", "mask") +
                        R"(, "browV2Param": {"thinIntensity": 1}})",
                    R"({"filterType": "brow_liquify", "zPosition": 5, "intensity": 0.8, "blendMode": 15, )" + rect + ", " +
                        resource("blend_resources", "brow/", "brow") + ", " + resource("mask_resources", "brow/", "mask") +
                        R"(, "browV2Param": {"thinIntensity": 1, "leftPoints": [)" + archPoints(face, true) +
                        R"(], "rightPoints": [)" + archPoints(face, false) + "]}}",
                    R"({"filterType": "jiemao_v1", "zPosition": 6, "intensity": 1, "blendMode": 0, )" + rect + ", " +
                        resource("2d_sequence_resources", "lash/", "lash", 2) + "}",
                    R"({"filterType": "pupil", "zPosition": 7, "intensity": 0.8, "blendMode": 0, )" + rect + ", " +
                        resource("2d_sequence_resources", "pupil/", "iris") + ", " +
                        resource("blend_resources", "pupil/", "reflect") + ", " +
                        resource("mask_resources", "pupil/", "mask") +
                        R"(, "pupilV2Param": {"enableReflect": true, "reflectBlendMode": 21, "reflectIntensity": 0.7}})",
                    R"({"filterType": "mouth_part", "zPosition": 8, "intensity": 0.7, "blendMode": 0, )" +
                        std::string(kRect) + sequence("mouth/", "open") + ", " +
                        sequence("mouth/", "closed", 1, "blend_resources") + "}",
                    R"({"filterType": "teeth", "zPosition": 9, "intensity": 1, )" + std::string(kRect) +
                        sequence("teethlut/", "lut", 1, "lookup_resources") + ", " +
                        sequence("teeth/", "teeth", 1, "mask_resources") + "}",
                    R"({"filterType": "lips_keypoint", "zPosition": 10, "intensity": 0.8, )" + rect + ", " +
                        resource("mask_resources", "lipmask/", "lipmask") + ", " +
                        resource("lookup_resources", "lut/", "lut") + "}",
                    R"({"filterType": "lips_seg", "zPosition": 11, "intensity": 0.6, )" +
                        resource("lookup_resources", "lut/", "lut") + "}",
                    R"({"filterType": "lips_v2", "zPosition": 12, "intensity": 0.8, )" +
                        resource("blend_resources", "glitter/", "glitter") +
                        R"(, "lipV2Param": {"uMouthColor": [0.78, 0.12, 0.26, 0.9, 0.9, 0.3, 0.4, 0.9], )"
                        R"("uLightColor": [1.0, 0.92, 0.86, 1.0], "uThreshold": 0.7, "uShift": 0.29411766, )"
                        R"("uShimmerMode": true, "uShrink": 0.5, "uSmoothMode": true, "uGlossAlpha": 0.6, )"
                        R"("uMetallightAlpha": 1.0, "uScale": 0.5, "uLightMode": false}})",
                    R"({"filterType": "lips_v4", "zPosition": 13, "intensity": 0.8, )" + rect + ", " +
                        resource("blend_resources", "glitter/", "glitter") +
                        R"(, "lipV4Param": {"uMouthColor": [0.7, 0.1, 0.2, 0.8], )"
                        R"("uSpecularColor": [1.0, 1.0, 1.0, 0.6], "uShimmerColor": [1.0, 0.9, 0.8, 1.0]}})",
                    R"({"filterType": "makeup_blend", "zPosition": 14, )" + std::string(kRect) +
                        sequence("blend/", "blend") + "}",
                    R"({"filterType": "points", "zPosition": 100, "intensity": 4})"},
                   {blush(face), eyeShadow(face, 0), eyeShadow(face, 1), eyeShadow(face, 2), browMaterial(face),
                    browMask(face), lashes(face, "lash/lash000.png", 5.f), lashes(face, "lash/lash001.png", 3.f), iris(),
                    reflect(), eyeOpening(face), mouthMaterial(face, "mouth/open000.png", gloss, 0.6f),
                    mouthMaterial(face, "mouth/closed000.png", tint, 0.5f), teethMask(face), teethLookup(),
                    lipMask(face), lipLookup("lut/lut000.png"), glitter("glitter/glitter000.png"), identity512(),
                    whiteMask(), blendMask(face)},
                   {{"gloss_vert.glsl", kGlossVert},
                    {"gloss_frag.glsl", kGlossFrag},
                    {"vert.glsl", kColourVert},
                    {"frag.glsl", kColourFrag}}});
    // The built-in makeup the app drives with the public intensity types:
    // mask 49999 (type 18), lip key points 50000 (17), eye detail 50001 (19, 20).
    out.push_back({"builtin",
                   "makeup_builtin",
                   {R"({"filterType": "mask", "zPosition": 49999, "intensity": 0, "blendMode": 15, )" +
                        std::string(kRect) + sequence("mask/", "mask") + "}",
                    R"({"filterType": "lips_keypoint", "zPosition": 50000, "intensity": 0, "blendMode": 0, )" + rect +
                        ", " + resource("mask_resources", "lipmask/", "lipmask") + ", " +
                        resource("lookup_resources", "lut/", "lut") + "}",
                    R"({"filterType": "eye_detail", "zPosition": 50001, "intensity": 1, )" + rect + ", " +
                        resource("mask_resources", "region/", "region") +
                        R"(, "FaceBeautyParam": )"
                        R"({"eyeDetailIntensity": 0, "removePouchIntensity": 0, "removeNasolabialFoldsIntensity": 0}})"},
                   {blush(face), lipMask(face), lipLookup("lut/lut000.png"), eyeRegions(face)},
                   {}});
    return out;
}

bool writeText(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

bool makeFolder(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

std::string keyPoints(const Points& face) {
    std::string text = std::to_string(face.size()) + "\n";
    char line[64];
    for (const VRC::Vec2& p : face) {
        std::snprintf(line, sizeof(line), "%.4f %.4f\n", p.x, p.y);
        text += line;
    }
    return text;
}

std::string makeupJson(const Package& p) {
    std::string parts;
    for (size_t i = 0; i < p.parts.size(); ++i) parts += (i ? ",\n    " : "    ") + p.parts[i];
    return "{\n  \"faceSDKType\": 0,\n  \"standardFaceKeyPoints\": \"standface.txt\",\n  \"version\": \"2.0\",\n"
           "  \"standardFaceSize\": {\"width\": " + std::to_string(kSize) + ", \"height\": " + std::to_string(kSize) +
           "},\n  \"faceID\": [0, 1, 2, 3, 4],\n  \"filters\": [\n" + parts + "\n  ]\n}\n";
}

bool writePackage(const std::string& root, const Package& p, const Points& face) {
    const std::string dir = root + "/" + p.name;
    if (!makeFolder(dir)) return false;
    bool ok = writeText(dir + "/content.json", "{\n  \"tag\": \"" + p.tag +
                                                   "\",\n  \"requirement\": {\"faceDetect\": true},\n"
                                                   "  \"content\": {\"path\": \"makeup.json\"}\n}\n") &&
              writeText(dir + "/makeup.json", makeupJson(p)) && writeText(dir + "/standface.txt", keyPoints(face));
    for (const Image& image : p.images) {
        const std::string path = dir + "/" + image.path;
        ok = ok && makeFolder(path.substr(0, path.rfind('/'))) &&
             stbi_write_png(path.c_str(), image.size, image.size, 4, image.rgba.data(), image.size * 4) != 0;
    }
    for (const auto& text : p.texts) ok = ok && writeText(dir + "/" + text.first, text.second);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeupgen <out folder>\n");
        return 2;
    }
    const Points face = standardFace();
    for (const Package& p : packages()) {
        if (!writePackage(argv[1], p, face)) {
            std::fprintf(stderr, "makeupgen: cannot write %s/%s\n", argv[1], p.name.c_str());
            return 1;
        }
    }
    return 0;
}
