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

std::string sequence(const char* path, const char* name) {
    return std::string("\"2d_sequence_resources\": {\"imageCount\": 1, \"path\": \"") + path + "\", \"name\": \"" +
           name + "\", \"imageInterval\": 0}";
}

std::vector<Package> packages() {
    const Points face = standardFace();
    std::vector<Package> out;
    // The diagnostic package: the face mesh as green points.
    out.push_back({"demo", "makeup_demo", {R"({"filterType": "points", "zPosition": 1, "intensity": 4})"}, {}});
    // The built-in makeup the app drives with the public intensity types:
    // mask 49999 (type 18), lip key points 50000 (17), eye detail 50001 (19, 20).
    out.push_back({"builtin",
                   "makeup_builtin",
                   {R"({"filterType": "mask", "zPosition": 49999, "intensity": 0, "blendMode": 15, )" +
                        sequence("mask/", "mask") + "}",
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
             stbi_write_png(path.c_str(), kSize, kSize, 4, image.rgba.data(), kSize * 4) != 0;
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
