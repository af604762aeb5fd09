#include "vision/modules/skeleton/src/KeypointSets.h"

#include <map>

#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace skeleton {

namespace {

const char* const kNames[27] = {"Nose", "Neck", "Rsh", "Relb", "Rwri", "Lsh", "Lelb", "Lwri", "Rhip",
                                "Rknee", "Rank", "Lhip", "Lknee", "Lank", "Reye", "Leye", "Lear", "Rear",
                                "HeadTop", "Lhand", "Rhand", "LBigtoe", "Llittletoe", "Lheel", "RBigtoe",
                                "Rlittletoe", "Rheel"};
// OKS sigmas, tenfold.
const float kSigmas10[27] = {0.26f, 0.79f, 0.79f, 0.72f, 0.62f, 0.79f, 0.72f, 0.62f, 1.07f,
                             0.87f, 0.89f, 1.07f, 0.87f, 0.89f, 0.25f, 0.25f, 0.35f, 0.35f,
                             0.35f, 0.62f, 0.62f, 0.89f, 0.89f, 0.89f, 0.89f, 0.89f, 0.89f};

std::vector<int> join(std::vector<int> head, const std::vector<int>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

std::vector<int> range(int from, int to) {  // from .. to inclusive
    std::vector<int> r;
    for (int i = from; i <= to; ++i) r.push_back(i);
    return r;
}

const std::map<std::string, std::vector<int>>& tables() {
    static const std::map<std::string, std::vector<int>> t = [] {
        const std::vector<int> cocoToCpm = {0, -1, 6, 8, 10, 5, 7, 9, 12, 14, 16, 11, 13, 15, 2, 1, 4, 3};
        const std::vector<int> cpmToCoco = {0, 15, 14, 17, 16, 5, 2, 6, 3, 7, 4, 11, 8, 12, 9, 13, 10};
        const std::vector<int> nine(9, -1);
        std::map<std::string, std::vector<int>> m;
        m["coco_to_cpm"] = cocoToCpm;
        m["coco_hand_foot_to_cpm"] = cocoToCpm;
        m["coco_to_cpm_hand_foot"] = join(cocoToCpm, nine);
        m["coco_hand_foot_to_cpm_hand_foot"] = join(cocoToCpm, range(17, 25));
        m["cpm_to_coco"] = cpmToCoco;
        m["cpm_hand_foot_to_coco"] = cpmToCoco;
        m["cpm_to_coco_hand_foot"] = join(cpmToCoco, nine);
        m["cpm_hand_foot_to_coco_hand_foot"] = join(cpmToCoco, range(18, 26));
        m["coco_to_coco"] = range(0, 16);
        m["coco_hand_foot_to_coco"] = range(0, 16);
        m["coco_to_coco_hand_foot"] = join(range(0, 16), nine);
        m["coco_hand_foot_to_coco_hand_foot"] = range(0, 25);
        m["cpm_to_cpm"] = range(0, 17);
        m["cpm_hand_foot_to_cpm"] = range(0, 17);
        m["cpm_to_cpm_hand_foot"] = join(range(0, 17), nine);
        m["cpm_hand_foot_to_cpm_hand_foot"] = range(0, 26);
        return m;
    }();
    return t;
}

}  // namespace

int tracker_keypoint_set(const std::string& set, std::vector<std::string>& names, std::vector<float>& sigmas) {
    size_t count = 0;
    if (set == "cpm") {
        count = 18;
    } else if (set == "cpm_hand_foot") {
        count = 27;
    } else {
        VorpaLog("unknown keypoint set: %s\n", set.c_str());
        return -1;
    }
    names.assign(kNames, kNames + count);
    sigmas.clear();
    for (size_t i = 0; i < count; ++i) sigmas.push_back(kSigmas10[i] * 0.1f);
    return 0;
}

const std::vector<int>* conversion_table(const std::string& style) {
    const auto it = tables().find(style);
    return it == tables().end() ? nullptr : &it->second;
}

int convertKpts(std::vector<KeypointList>& people, const std::string& from, const std::string& to) {
    const std::string style = from + "_to_" + to;
    const std::vector<int>* table = conversion_table(style);
    if (!table) {
        VorpaLog("unknown keypoint conversion style: %s\n", style.c_str());
        return -1;
    }
    // COCO has no neck: it is the middle of the shoulders.
    const bool synthNeck = from.find("coco") != std::string::npos && to.find("cpm") != std::string::npos;
    std::vector<KeypointList> converted;
    converted.reserve(people.size());
    for (const KeypointList& src : people) {
        KeypointList dst(table->size());
        for (size_t t = 0; t < table->size(); ++t) {
            const int s = (*table)[t];
            if (s < 0) continue;  // stays missing
            if (size_t(s) >= src.size()) {
                VorpaLog("conversion index is out of range\n");
                return -1;
            }
            dst[t] = src[size_t(s)];
        }
        if (synthNeck) {
            if (src.size() < 6) {
                VorpaLog("left shoulder index is out of range\n");
                return -1;
            }
            if (src.size() < 7) {
                VorpaLog("right shoulder index is out of range\n");
                return -1;
            }
            const KD_Keypoint& l = src[5];
            const KD_Keypoint& r = src[6];
            KD_Keypoint neck;
            neck.x = (l.x + r.x) / 2;
            neck.y = (l.y + r.y) / 2;
            neck.score = 0.5f * (l.score + r.score);
            neck.is_detect = (l.is_detect && r.is_detect) ? 1 : 0;
            if (dst.size() > 1) dst[1] = neck;
        }
        converted.push_back(std::move(dst));
    }
    people = std::move(converted);
    return 0;
}

}  // namespace skeleton
}  // namespace vorpa
