#include "effect/base/ResourceTag.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace VQE {

namespace {

const std::set<std::string>& layoutSafeTypes() {
    static const std::set<std::string> types = {
        "adaptive",        "lustrinfacemakeup", "bgm",               "biggan",           "facedistortionv6",
        "facegan",         "faceinset",         "facemeshlandmark",  "audioeffectoneset", "audioeffectvolume",
        "audioeffect",     "beauty",            "bodydistortion",    "facedistortionpomel", "facedistortionv2",
        "facedistortion",  "facemakeupbuildin", "facemakeup",        "globalfilterv2",   "haircolor",
        "hdrnet",          "particlejoint",     "particle",          "skintone",         "femalegan",
        "gendergan",       "highrotationfreq",  "keepwhenediting",   "modeltest",        "oldgan",
        "younggan",        "bigmouth",          "matting",           "audiorecognize",   "audioeffecttone",
        "facemakeupv2",    "filter",            "3dstickerv3",       "text2d",           "facedistortionv3",
        "2dstickerv3",     "text2dv2",          "facestretch",       "elementdrawer",    "watercolor"};
    return types;
}

const std::set<std::string>& verticalOnlyTypes() {
    static const std::set<std::string> types = {"3dstickerv3", "generaleffect", "2dsticker", "2dsticerv2"};
    return types;
}

}  // namespace

const char* resourceTagAnswer(const std::string& tags) {
    std::string text;
    text.reserve(tags.size());
    for (char c : tags) {
        if (c == ' ') continue;
        text.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    bool verticalOnly = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string tag = text.substr(start, end - start);
        start = end + 1;
        if (tag.empty()) continue;
        if (!layoutSafeTypes().count(tag)) return kResourceTagPortrait;
        if (verticalOnlyTypes().count(tag)) verticalOnly = true;
    }
    return verticalOnly ? kResourceTagVertical : kResourceTagAllLayouts;
}

}  // namespace VQE
