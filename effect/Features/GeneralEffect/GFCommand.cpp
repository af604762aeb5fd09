#include "effect/Features/GeneralEffect/GFCommand.h"

#include <bitset>

namespace VQE {

const char* gfAlgorithmBundleKey(int32_t algorithm) {
    switch (algorithm) {
        case GF_ALGORITHM_FACE:
            return "facedetect";
        case GF_ALGORITHM_PET_FACE:
            return "petfacedetect";
        case GF_ALGORITHM_HAND:
            return "handdetect";
        case GF_ALGORITHM_SKELETON:
            return "skeletondetect";
        case GF_ALGORITHM_MATTING:
            return "matting";
        case GF_ALGORITHM_HEAD_SEG:
            return "headSeg";
        default:
            return nullptr;
    }
}

VqeRequirement requirementFromOffsets(const std::map<int32_t, std::vector<int32_t>>& offsets) {
    std::bitset<128> algorithms;
    std::bitset<128> flags;
    for (const auto& entry : offsets) {
        if (entry.first >= 0 && entry.first < 128) algorithms.set(static_cast<size_t>(entry.first));
        for (int32_t v : entry.second) {
            if (v >= 0 && v < 128) flags.set(static_cast<size_t>(v));
        }
    }
    VqeRequirement requirement;
    requirement.algorithmReq = algorithms;
    // The flag word holds the low 64 positions.
    requirement.algorithmParam = (flags & std::bitset<128>(~0ull)).to_ullong();
    return requirement;
}

void widenRequirementByOffset(GFCommandCPUAlgorithm& command, const std::map<int32_t, std::vector<int32_t>>& offsets) {
    command.extParam.requirement |= requirementFromOffsets(offsets);
}

}  // namespace VQE
