#pragma once
// Skin-tone packages written by the tests, and the faces they are drawn on.
//
// A package is content.json + skintone.json (+ points.json when the standard
// points live in a file of their own) + a one-colour mask PNG.  The mask's
// standard face is the engine's standard face scaled to the mask.

#include <cjson/cJSON.h>

#include <fstream>
#include <string>
#include <vector>

#include "effect/algorithm/FaceMesh/FaceZV106.h"
#include "platform/gl/testing/ImageCompare.h"

namespace skintone_test {

struct PackageSpec {
    std::string tag = "skin_tone_test";
    bool pointsInFile = false;
    int pointValues = 212;  // how many of the standard face's values are written
    std::string maskName = "mask.png";
    int maskWidth = 64;
    int maskHeight = 64;
    unsigned char rgba[4] = {200, 120, 90, 255};
    bool gradientMask = false;     // red follows x, green follows y (checks the mapping)
    std::vector<std::string> drop;  // skin-tone keys left out ("maskRect.width" for a member)
    float skinIntensity = 0.8f;
    int maskType = 0;
    int rectWidth = -1;  // -1: the mask's size
    int rectHeight = -1;
    std::string pathName = "skintone.json";
    std::string contentText;  // replaces content.json when not empty
};

inline bool dropped(const PackageSpec& s, const std::string& key) {
    for (const auto& d : s.drop)
        if (d == key) return true;
    return false;
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string printJson(cJSON* json) {
    char* text = cJSON_Print(json);
    std::string out = text ? text : "";
    cJSON_free(text);
    cJSON_Delete(json);
    return out;
}

// Writes the package into `dir` (which exists); returns `dir`.
inline std::string writePackage(const std::string& dir, const PackageSpec& s) {
    writeText(dir + "/content.json",
              s.contentText.empty()
                  ? "{\"tag\": \"" + s.tag + "\", \"requirement\": {\"faceDetect\": true}, \"content\": {\"path\": \"" +
                        s.pathName + "\"}}"
                  : s.contentText);
    std::vector<float> points;
    const VRC::Vec2* face = VQE::FaceZV106::stdFace106();
    for (int i = 0; i < 106; ++i) {
        points.push_back(face[i].x * static_cast<float>(s.maskWidth));
        points.push_back(face[i].y * static_cast<float>(s.maskHeight));
    }
    points.resize(static_cast<size_t>(s.pointValues), 0.f);
    cJSON* data = cJSON_CreateFloatArray(points.data(), static_cast<int>(points.size()));

    cJSON* root = cJSON_CreateObject();
    cJSON* ids = cJSON_CreateArray();
    cJSON_AddItemToArray(ids, cJSON_CreateNumber(0));
    if (!dropped(s, "faceID")) cJSON_AddItemToObject(root, "faceID", ids);
    else cJSON_Delete(ids);
    if (!dropped(s, "standFaceWidth")) cJSON_AddNumberToObject(root, "standFaceWidth", s.maskWidth);
    if (!dropped(s, "standFaceHeight")) cJSON_AddNumberToObject(root, "standFaceHeight", s.maskHeight);
    cJSON* texcoord = cJSON_CreateObject();
    if (s.pointsInFile) {
        cJSON* file = cJSON_CreateObject();
        cJSON_AddItemToObject(file, "standFaceTexcoordData", data);
        writeText(dir + "/points.json", printJson(file));
        cJSON_AddStringToObject(texcoord, "standFaceTexcoordPath", "points.json");
    } else {
        cJSON_AddItemToObject(texcoord, "standFaceTexcoordData", data);
    }
    if (!dropped(s, "standFaceTexcoord")) cJSON_AddItemToObject(root, "standFaceTexcoord", texcoord);
    else cJSON_Delete(texcoord);
    if (!dropped(s, "blendMode")) cJSON_AddNumberToObject(root, "blendMode", 0);
    if (!dropped(s, "skinIntensity")) cJSON_AddNumberToObject(root, "skinIntensity", s.skinIntensity);
    if (!dropped(s, "maskType")) cJSON_AddNumberToObject(root, "maskType", s.maskType);
    if (!dropped(s, "maskPath")) cJSON_AddStringToObject(root, "maskPath", s.maskName.c_str());
    cJSON* rect = cJSON_CreateObject();
    if (!dropped(s, "maskRect.x")) cJSON_AddNumberToObject(rect, "x", 0);
    if (!dropped(s, "maskRect.y")) cJSON_AddNumberToObject(rect, "y", 0);
    if (!dropped(s, "maskRect.width"))
        cJSON_AddNumberToObject(rect, "width", s.rectWidth != -1 ? s.rectWidth : s.maskWidth);
    if (!dropped(s, "maskRect.height"))
        cJSON_AddNumberToObject(rect, "height", s.rectHeight != -1 ? s.rectHeight : s.maskHeight);
    if (!dropped(s, "maskRect")) cJSON_AddItemToObject(root, "maskRect", rect);
    else cJSON_Delete(rect);
    writeText(dir + "/skintone.json", printJson(root));

    std::vector<unsigned char> mask(static_cast<size_t>(s.maskWidth * s.maskHeight * 4));
    for (int y = 0; y < s.maskHeight; ++y)
        for (int x = 0; x < s.maskWidth; ++x) {
            unsigned char* p = &mask[static_cast<size_t>((y * s.maskWidth + x) * 4)];
            for (int c = 0; c < 4; ++c) p[c] = s.rgba[c];
            if (s.gradientMask) {
                p[0] = static_cast<unsigned char>(x * 255 / (s.maskWidth - 1));
                p[1] = static_cast<unsigned char>(y * 255 / (s.maskHeight - 1));
            }
        }
    if (s.maskName.find('/') == std::string::npos)
        platform::testing::writePng(dir + "/" + s.maskName, mask.data(), s.maskWidth, s.maskHeight);
    return dir;
}

}  // namespace skintone_test
