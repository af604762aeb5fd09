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

// A one-image resource entry under any key.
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
    // The demonstration package: the face mesh as green points, then brows
    // with thinning, a liquify part (drawn on the 240-point CV model only),
    // lashes and coloured irises with a reflect.
    const std::string rect = R"("rect": {"x": 0, "y": 0, "width": 512, "height": 512})";
    out.push_back({"demo",
                   "makeup_demo",
                   {R"({"filterType": "points", "zPosition": 1, "intensity": 4})",
                    R"({"filterType": "brow", "zPosition": 2, "intensity": 0.8, "blendMode": 15, )" + rect + ", " +
                        resource("blend_resources", "brow/", "brow") + ", " + resource("mask_resources", "brow/", "mask") +
                        R"(, "browV2Param": {"thinIntensity": 1}})",
                    R"({"filterType": "brow_liquify", "zPosition": 3, "intensity": 0.8, "blendMode": 15, )" + rect + ", " +
                        resource("blend_resources", "brow/", "brow") + ", " + resource("mask_resources", "brow/", "mask") +
                        R"(, "browV2Param": {"thinIntensity": 1, "leftPoints": [)" + archPoints(face, true) +
                        R"(], "rightPoints": [)" + archPoints(face, false) + "]}}",
                    R"({"filterType": "jiemao_v1", "zPosition": 4, "intensity": 1, "blendMode": 0, )" + rect + ", " +
                        resource("2d_sequence_resources", "lash/", "lash", 2) + "}",
                    R"({"filterType": "pupil", "zPosition": 5, "intensity": 0.8, "blendMode": 0, )" + rect + ", " +
                        resource("2d_sequence_resources", "pupil/", "iris") + ", " +
                        resource("blend_resources", "pupil/", "reflect") + ", " +
                        resource("mask_resources", "pupil/", "mask") +
                        R"(, "pupilV2Param": {"enableReflect": true, "reflectBlendMode": 21, "reflectIntensity": 0.7}})"},
                   {browMaterial(face), browMask(face), lashes(face, "lash/lash000.png", 5.f),
                    lashes(face, "lash/lash001.png", 3.f), iris(), reflect(), eyeOpening(face)}});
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
