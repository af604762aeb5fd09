#pragma once
// Commands that package scripts and the app send to the grab-type filters of a
// general effect: small reference-counted records naming a render-cache
// result and what to do with it.  The feature builds a command and hands it
// to its filter; the filter queues it (taking a reference), executes it on
// the frame thread the next time it processes a frame and drops it, which
// destroys it.  The records carry data only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "effect/base/RCResultTexture.h"
#include "effect/base/VqeAlgorithmArrayExtParam.h"
#include "effect/base/VqeRequirement.h"
#include "render_core/core/Referenced.h"
#include "render_core/core/Vec4.h"

namespace VQE {

enum GFCommandKind : int32_t {
    GF_COMMAND_MOVE = 1,
    GF_COMMAND_GRAB = 2,
    GF_COMMAND_REMOVE = 3,
    GF_COMMAND_HISTOGRAM = 4,
    GF_COMMAND_GRAB_ALGORITHM = 5,
    GF_COMMAND_PUT_ALGORITHM = 6,
    GF_COMMAND_CPU_ALGORITHM = 7,
    GF_COMMAND_HOOK = 8,
    GF_COMMAND_HISTOGRAM_CALCULATION = 9,
};

// Which algorithm result a grab or put command addresses.
enum GFCommandAlgorithmType : int32_t {
    GF_ALGORITHM_FACE = 0,
    GF_ALGORITHM_PET_FACE = 1,
    GF_ALGORITHM_HAND = 2,
    GF_ALGORITHM_SKELETON = 3,
    GF_ALGORITHM_MATTING = 4,
    GF_ALGORITHM_HEAD_SEG = 5,
};

// The frame-bundle key of an algorithm kind; null outside the table.
const char* gfAlgorithmBundleKey(int32_t algorithm);

// Hook kind of a segmentation-mask information request.
constexpr int32_t GF_HOOK_SEG_MASK_INFO = 10000;

class GFCommandBase : public VRC::Referenced {
public:
    explicit GFCommandBase(int32_t kind_) : kind(kind_) {}
    ~GFCommandBase() override = default;

    int32_t kind;
};

class GFCommandMove : public GFCommandBase {
public:
    GFCommandMove(std::string source, std::string target)
        : GFCommandBase(GF_COMMAND_MOVE), sourceName(std::move(source)), targetName(std::move(target)) {}
    std::string sourceName;
    std::string targetName;
};

class GFCommandGrab : public GFCommandBase {
public:
    GFCommandGrab(std::string name_, const vqe_rectf_t& rect_, float p1, float p2, int32_t p3)
        : GFCommandBase(GF_COMMAND_GRAB), name(std::move(name_)), rect(rect_), param1(p1), param2(p2), param3(p3) {}
    std::string name;
    vqe_rectf_t rect;  // four floats in the order the caller gave them
    float param1;
    float param2;
    int32_t param3;
};

class GFCommandRemove : public GFCommandBase {
public:
    explicit GFCommandRemove(std::string name_) : GFCommandBase(GF_COMMAND_REMOVE), name(std::move(name_)) {}
    std::string name;
};

class GFCommandHistogram : public GFCommandBase {
public:
    explicit GFCommandHistogram(std::string name_) : GFCommandBase(GF_COMMAND_HISTOGRAM), name(std::move(name_)) {}
    std::string name;
};

class GFCommandGrabAlgorithm : public GFCommandBase {
public:
    GFCommandGrabAlgorithm(std::string name_, GFCommandAlgorithmType algorithm_, int32_t p1, int32_t p2)
        : GFCommandBase(GF_COMMAND_GRAB_ALGORITHM), name(std::move(name_)), algorithm(algorithm_), param1(p1),
          param2(p2) {}
    std::string name;
    GFCommandAlgorithmType algorithm;
    int32_t param1;
    int32_t param2;
};

class GFCommandPutAlgorithm : public GFCommandBase {
public:
    GFCommandPutAlgorithm(std::string name_, GFCommandAlgorithmType algorithm_, int32_t p1, int32_t p2)
        : GFCommandBase(GF_COMMAND_PUT_ALGORITHM), name(std::move(name_)), algorithm(algorithm_), param1(p1),
          param2(p2) {}
    std::string name;
    GFCommandAlgorithmType algorithm;
    int32_t param1;
    int32_t param2;
};

class GFCommandCPUAlgorithm : public GFCommandBase {
public:
    GFCommandCPUAlgorithm(std::map<std::string, std::string> params_, const VqeAlgorithmArrayExtParam& extParam_)
        : GFCommandBase(GF_COMMAND_CPU_ALGORITHM), params(std::move(params_)), extParam(extParam_) {}
    std::map<std::string, std::string> params;
    VqeAlgorithmArrayExtParam extParam;  // holds the requirement of the run
};

class GFCommandHook : public GFCommandBase {
public:
    GFCommandHook() : GFCommandBase(GF_COMMAND_HOOK) {}
    std::string name;
    int32_t hookKind = 0;
    float value1 = 0.f;
    float value2 = 0.f;
    std::vector<float> values;
    std::string text;
};

class GFCommandHistogramCalculation : public GFCommandBase {
public:
    GFCommandHistogramCalculation() : GFCommandBase(GF_COMMAND_HISTOGRAM_CALCULATION) {}
    std::string fragShader;
    std::string name;
    VRC::Vec4 rect{0.f, 0.f, 1.f, 1.f};
};

// The requirement an offset map asks for: algorithm bit k for every key
// k >= 0, flag bit v for every listed value 0 <= v < 64; positions of 128 or
// more and negative ones add nothing.  Blit sizes stay 0.
VqeRequirement requirementFromOffsets(const std::map<int32_t, std::vector<int32_t>>& offsets);
// Or-merges requirementFromOffsets(offsets) into the command's requirement.
void widenRequirementByOffset(GFCommandCPUAlgorithm& command, const std::map<int32_t, std::vector<int32_t>>& offsets);

}  // namespace VQE
