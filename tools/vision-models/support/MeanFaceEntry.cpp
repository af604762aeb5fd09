#include "tools/vision-models/support/MeanFaceEntry.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

#include <rapidjson/document.h>

#include "vision/modules/face/src/Face2.h"

namespace visionmodels {

std::string MeanFaceEntry(const std::vector<float>& meanFace) {
    std::vector<float> all(meanFace);
    all.resize(212 + 480 + 480, 0.0f);
    all.insert(all.end(), meanFace.begin(), meanFace.end());
    all.resize(all.size() + 480 + 40, 0.0f);
    std::string bytes(all.size() * 4 + 4, '\0');
    std::memcpy(&bytes[0], all.data(), all.size() * 4);
    const int32_t marker = vorpa::face2::kMeanFaceEndMarker;
    std::memcpy(&bytes[all.size() * 4], &marker, 4);
    return bytes;
}

bool ReadMeanFace(const std::string& path, std::vector<float>& meanFace, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream text;
    text << f.rdbuf();
    rapidjson::Document doc;
    doc.Parse(text.str().c_str());
    meanFace.clear();
    if (!f || doc.HasParseError() || !doc.IsObject() || !doc.HasMember("base") || !doc["base"].IsArray())
        return error = path + " is missing or malformed", false;
    for (const auto& v : doc["base"].GetArray()) {
        if (!v.IsNumber()) return error = path + ": \"base\" holds a value that is not a number", false;
        meanFace.push_back(v.GetFloat());
    }
    if (meanFace.size() != 212) return error = path + ": \"base\" does not hold 106 points", false;
    return true;
}

}  // namespace visionmodels
