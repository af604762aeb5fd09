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
#include <cstdio>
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
    int size = kSize;  // square
};

struct Package {
    std::string name;
    std::string tag;
    std::vector<std::string> parts;  // JSON objects of "filters"
    std::vector<Image> images;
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

// Lipstick: the outer lip contour without the mouth opening.
Image lipstick(const Points& face) {
    const unsigned char colour[3] = {196, 36, 64};
    const Points outer = pick(face, {84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95});
    const Points opening = pick(face, {96, 97, 98, 99, 100, 101, 102, 103});
    return paint("lips/lips000.png", colour,
                 [&](float x, float y) { return inside(outer, x, y) && !inside(opening, x, y) ? 1.f : 0.f; });
}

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
    Image lut{"lut/lut000.png", std::vector<unsigned char>(64 * 64 * 4), 64};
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

std::vector<Package> packages() {
    const Points face = standardFace();
    std::vector<Package> out;
    // The demo package: blush, an animated eye shadow, mouth, teeth and the
    // blend layer, with the face mesh as green points on top.
    const unsigned char gloss[3] = {210, 60, 90}, tint[3] = {170, 50, 70};
    out.push_back({"demo",
                   "makeup_demo",
                   {R"({"filterType": "mask", "zPosition": 2, "intensity": 0.8, "blendMode": 0, )" +
                        std::string(kRect) + sequence("mask/", "mask") + "}",
                    R"({"filterType": "eye_part", "zPosition": 3, "intensity": 0.9, "blendMode": 0, "fps": 10, )" +
                        std::string(kRect) + sequence("eye/", "eye", 3) + "}",
                    R"({"filterType": "mouth_part", "zPosition": 4, "intensity": 0.7, "blendMode": 0, )" +
                        std::string(kRect) + sequence("mouth/", "open") + ", " +
                        sequence("mouth/", "closed", 1, "blend_resources") + "}",
                    R"({"filterType": "teeth", "zPosition": 5, "intensity": 1, )" + std::string(kRect) +
                        sequence("lut/", "lut", 1, "lookup_resources") + ", " +
                        sequence("teeth/", "teeth", 1, "mask_resources") + "}",
                    R"({"filterType": "makeup_blend", "zPosition": 6, )" + std::string(kRect) +
                        sequence("blend/", "blend") + "}",
                    R"({"filterType": "points", "zPosition": 100, "intensity": 4})"},
                   {blush(face), eyeShadow(face, 0), eyeShadow(face, 1), eyeShadow(face, 2),
                    mouthMaterial(face, "mouth/open000.png", gloss, 0.6f),
                    mouthMaterial(face, "mouth/closed000.png", tint, 0.5f), teethMask(face), teethLookup(),
                    blendMask(face)}});
    // The built-in makeup the app drives with the public intensity types:
    // mask 49999 (type 18), lip key points 50000 (17), eye detail 50001 (19, 20).
    out.push_back({"builtin",
                   "makeup_builtin",
                   {R"({"filterType": "mask", "zPosition": 49999, "intensity": 0, "blendMode": 15, )" +
                        std::string(kRect) + sequence("mask/", "mask") + "}",
                    R"({"filterType": "lips_keypoint", "zPosition": 50000, "intensity": 0, "blendMode": 0, )" +
                        sequence("lips/", "lips") + "}",
                    R"({"filterType": "eye_detail", "zPosition": 50001, "intensity": 0, "FaceBeautyParam": )"
                    R"({"eyeDetailIntensity": 0, "removePouchIntensity": 0, "removeNasolabialFoldsIntensity": 0}})"},
                   {blush(face), lipstick(face)}});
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
