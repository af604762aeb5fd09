#pragma once
// The face fixture of the demo photo (astronaut.png, 512 x 512): its 106
// landmarks and, made from them, the makeup contours and 20-point irises.
// Both files are written by tools/facetables.

#include <cjson/cJSON.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "render_core/core/Vec2.h"

namespace makeup_test {

struct AstronautFixture {
    std::vector<VRC::Vec2> landmarks;  // 106
    std::vector<VRC::Vec2> eyes;       // 44
    std::vector<VRC::Vec2> brows;      // 26
    std::vector<VRC::Vec2> lips;       // 64
    std::vector<VRC::Vec2> leftIris;   // 20, centre first
    std::vector<VRC::Vec2> rightIris;  // 20
    int width = 0;
    int height = 0;
};

inline std::string astronautDataDir() { return std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data"; }

inline std::vector<VRC::Vec2> pointsOf(const cJSON* root, const char* key) {
    std::vector<VRC::Vec2> out;
    const cJSON* list = cJSON_GetObjectItemCaseSensitive(root, key);
    const cJSON* p = nullptr;
    cJSON_ArrayForEach(p, list) {
        if (cJSON_GetArraySize(p) != 2) continue;
        out.emplace_back(static_cast<float>(cJSON_GetArrayItem(p, 0)->valuedouble),
                         static_cast<float>(cJSON_GetArrayItem(p, 1)->valuedouble));
    }
    return out;
}

// False when a file is missing or unreadable.
inline bool loadAstronaut(AstronautFixture& f) {
    const auto read = [](const std::string& path, std::string& text) {
        std::ifstream in(path);
        if (!in) return false;
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
        return true;
    };
    std::string face, makeup;
    if (!read(astronautDataDir() + "/astronaut_face106.json", face) ||
        !read(astronautDataDir() + "/astronaut_makeup.json", makeup))
        return false;
    cJSON* a = cJSON_Parse(face.c_str());
    cJSON* b = cJSON_Parse(makeup.c_str());
    const bool ok = a && b;
    if (ok) {
        f.landmarks = pointsOf(a, "points");
        f.width = cJSON_GetObjectItemCaseSensitive(a, "width")->valueint;
        f.height = cJSON_GetObjectItemCaseSensitive(a, "height")->valueint;
        f.eyes = pointsOf(b, "eyes");
        f.brows = pointsOf(b, "brows");
        f.lips = pointsOf(b, "lips");
        f.leftIris = pointsOf(b, "leftIris");
        f.rightIris = pointsOf(b, "rightIris");
    }
    cJSON_Delete(a);
    cJSON_Delete(b);
    return ok;
}

}  // namespace makeup_test
