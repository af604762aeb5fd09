// skintonegen: writes the example skin-tone package.
//
//   skintonegen <out folder>
//
// The mask is a 256 x 256 soft oval of one warm tint over the standard
// face: fully opaque over the cheeks, its alpha falling smoothly to 0 at the
// rim so the correction fades out towards hair and neck.  The package's 106
// standard points are the engine's standard face scaled to the mask, so the
// oval sits where the mesh puts the face.  The output is deterministic; a
// test regenerates the committed package and compares it file by file.

#include <stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "effect/algorithm/FaceMesh/FaceZV106.h"

namespace {

constexpr int kSize = 256;
constexpr unsigned char kTint[3] = {236, 172, 138};
// The oval, in units of the mask: centre and radii.
constexpr float kCentreX = 0.5f, kCentreY = 0.49f, kRadiusX = 0.23f, kRadiusY = 0.31f;
// Opaque inside this fraction of the radii, transparent at the rim.
constexpr float kSoftStart = 0.6f;

bool writeText(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

bool writeMask(const std::string& path) {
    std::vector<unsigned char> rgba(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float u = (x + 0.5f) / kSize, v = (y + 0.5f) / kSize;
            const float r = std::sqrt(((u - kCentreX) / kRadiusX) * ((u - kCentreX) / kRadiusX) +
                                      ((v - kCentreY) / kRadiusY) * ((v - kCentreY) / kRadiusY));
            float t = (r - kSoftStart) / (1.f - kSoftStart);
            t = t < 0.f ? 0.f : (t > 1.f ? 1.f : t);
            const float alpha = 1.f - t * t * (3.f - 2.f * t);
            unsigned char* p = &rgba[static_cast<size_t>((y * kSize + x) * 4)];
            p[0] = kTint[0];
            p[1] = kTint[1];
            p[2] = kTint[2];
            p[3] = static_cast<unsigned char>(std::lround(alpha * 255.f));
        }
    return stbi_write_png(path.c_str(), kSize, kSize, 4, rgba.data(), kSize * 4) != 0;
}

std::string skinToneJson() {
    const VRC::Vec2* face = VQE::FaceZV106::stdFace106();
    std::string points;
    char buf[64];
    for (int i = 0; i < 106; ++i) {
        std::snprintf(buf, sizeof buf, "%s%.3f, %.3f", i == 0 ? "" : (i % 6 == 0 ? ",\n      " : ", "),
                      face[i].x * kSize, face[i].y * kSize);
        points += buf;
    }
    std::snprintf(buf, sizeof buf, "%d", kSize);
    const std::string size = buf;
    return "{\n  \"faceID\": [0],\n  \"standFaceWidth\": " + size + ",\n  \"standFaceHeight\": " + size +
           ",\n  \"standFaceTexcoord\": {\n    \"standFaceTexcoordData\": [\n      " + points +
           "\n    ]\n  },\n  \"blendMode\": 0,\n  \"skinIntensity\": 0.6,\n  \"maskType\": 0,\n"
           "  \"maskPath\": \"mask.png\",\n  \"maskRect\": {\"x\": 0, \"y\": 0, \"width\": " +
           size + ", \"height\": " + size + "}\n}\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: skintonegen <out folder>\n");
        return 2;
    }
    const std::string out = argv[1];
    const std::string content =
        "{\n  \"tag\": \"SkinToneExample\",\n  \"requirement\": {\"faceDetect\": true},\n"
        "  \"content\": {\"path\": \"skintone.json\"}\n}\n";
    if (!writeText(out + "/content.json", content) || !writeText(out + "/skintone.json", skinToneJson()) ||
        !writeMask(out + "/mask.png")) {
        std::fprintf(stderr, "skintonegen: cannot write into %s\n", out.c_str());
        return 1;
    }
    return 0;
}
