#pragma once
// Makeup packages written by the tests: content.json, the makeup
// configuration (makeup.json) and a key-point file, plus whatever extra
// files a test adds.  Parts are given as JSON object texts.

#include <fstream>
#include <string>
#include <vector>

#include "platform/gl/testing/ImageCompare.h"

namespace makeup_test {

struct PackageSpec {
    std::string tag = "makeup_test";
    std::vector<std::string> parts;        // JSON objects of "filters"
    std::string keyPoints = "3 0 0 1 1 2 2";  // the key-point file's text
    std::string keyPointName = "standface.txt";
    std::string configName = "makeup.json";
    int sdkType = 0;
    std::string version = "2.0";  // empty: the package has no "version" key
    std::string faceID = "[0]";
    std::string extraKeys;  // inserted into makeup.json, with a trailing comma
    bool withSize = true;
};

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string makeupJson(const PackageSpec& s) {
    std::string parts;
    for (size_t i = 0; i < s.parts.size(); ++i) parts += (i ? ",\n" : "") + s.parts[i];
    return "{" + s.extraKeys + "\"faceSDKType\": " + std::to_string(s.sdkType) +
           ", \"standardFaceKeyPoints\": \"" + s.keyPointName + "\"" +
           (s.version.empty() ? "" : ", \"version\": \"" + s.version + "\"") +
           (s.withSize ? ", \"standardFaceSize\": {\"width\": 512, \"height\": 512}" : "") +
           ", \"faceID\": " + s.faceID + ", \"filters\": [" + parts + "]}";
}

// Writes the package into dir (which exists) and returns dir + "/".
inline std::string writePackage(const std::string& dir, const PackageSpec& s) {
    writeText(dir + "/content.json", "{\"tag\": \"" + s.tag +
                                         "\", \"requirement\": {\"faceDetect\": true}, \"content\": {\"path\": \"" +
                                         s.configName + "\"}}");
    writeText(dir + "/makeup.json", makeupJson(s));
    writeText(dir + "/standface.txt", s.keyPoints);
    return dir + "/";
}

}  // namespace makeup_test
