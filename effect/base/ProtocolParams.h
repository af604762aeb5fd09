#pragma once
// Parameter records of the filter chain's nodes, filled from a feature's
// "content.json".  A node owns its record; records are polymorphic so that
// each feature type can extend them.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/base/VqeRequirement.h"

namespace VRC {
class CBundle;
}

namespace VQE {

// An input of another node: its tag and the input index.
struct vqe_filter_target_st {
    virtual ~vqe_filter_target_st() = default;
    std::string tag;
    int32_t index = 0;
};

// A rectangle in fractions of the output; the whole output by default.
struct vqe_viewport_scale_st {
    virtual ~vqe_viewport_scale_st() = default;
    float x = 0.f;
    float y = 0.f;
    float width = 1.f;
    float height = 1.f;
};

struct vqe_protocol_merge_info {
    virtual ~vqe_protocol_merge_info() = default;
    bool isMainResourcePackage = false;
    bool isNeedMerge = false;  // the "mergeInfo" object existed
    std::vector<std::string> subscribedKeys;
    std::string identity;
};

struct vqe_protocol_param_st {
    static constexpr int32_t GROUP_RECORD_KIND = 1000;

    vqe_protocol_param_st();
    virtual ~vqe_protocol_param_st();
    vqe_protocol_param_st(const vqe_protocol_param_st&) = delete;
    vqe_protocol_param_st& operator=(const vqe_protocol_param_st&) = delete;

    bool visible = true;
    int32_t recordKind = 0;      // GROUP_RECORD_KIND for a group's record
    std::string tag;
    std::string filterType;      // the name the filter factory creates the node under
    std::string protocolName;
    bool usefbo = false;
    bool needblend = true;
    bool isbegin = false;
    bool isend = false;
    bool enable = true;
    int32_t protocolIndex = 0;
    bool istexturereuse = false;
    std::vector<vqe_filter_target_st> targets;
    vqe_viewport_scale_st viewportScale;
    VqeRequirement requirement;
    std::unique_ptr<VRC::CBundle> requireparam;
    std::vector<std::string> protocolExtras;
    std::string cacheTargetKey;
    std::unique_ptr<vqe_protocol_merge_info> mergeInfo;
};

struct vqe_base_filter_st : vqe_protocol_param_st {
    std::string firstName;
    std::string resourceDir;  // the folder that relative names of the record are read from
};

// One entry of a "processors" array.
struct vqe_processor_info_st {
    std::string processorName;
    float fps = -1.f;
    std::vector<std::string> textures;
    std::array<std::vector<std::string>, 6> skybox;
    std::string textureType = "image";
    float duration = -1.f;
    int32_t stretchMode = 0;
    bool ispremult = true;
    int32_t preloadCount = 1;
};

}  // namespace VQE
