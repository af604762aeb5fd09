#include "inference/cpu/conv/ConvChoice.h"

#include "inference/cpu/conv/Conv2D.h"
#include "inference/cpu/conv/Conv2DDepthwiseDirectFixed.h"
#include "inference/cpu/conv/Conv2DDepthwiseDirectFloatArm.h"
#include "inference/cpu/conv/Conv2DDirectFixed.h"
#include "inference/cpu/conv/Conv2DDirectFloatArm.h"
#include "inference/cpu/conv/Conv2DGemmInt16Arm.h"
#include "inference/cpu/conv/Conv2DGemmInt8Arm.h"
#include "inference/cpu/conv/Conv2DGemmFloatArm.h"
#include "inference/cpu/conv/Conv2DGemmPackFloatArm.h"
#include "inference/cpu/conv/Conv2DIm2ColFixed.h"
#include "inference/cpu/conv/Conv2DIndirectFixed.h"
#include "inference/cpu/conv/Conv2DIndirectFloat.h"

namespace brevalto {

namespace {

using Predicate = bool (*)(const ConvParam&, const LayerParam&);
using Maker = std::shared_ptr<Conv2D> (*)(const ConvParam&, const LayerParam&);

template <class S>
std::shared_ptr<Conv2D> Make(const ConvParam& c, const LayerParam& l) {
    return std::make_shared<S>(c, l);
}

bool Always(const ConvParam&, const LayerParam&) { return true; }

struct Candidate {
    Predicate ok;
    int32_t kind;
    Maker make;
};

const Candidate kFloat[] = {
    {&Conv2DDirectFloatArm::Optimization, kConvDirect, &Make<Conv2DDirectFloatArm>},
    {&Conv2DGemmPackFloatArm::Optimization, kConvGemmPacked, &Make<Conv2DGemmPackFloatArm>},
    {&Conv2DGemmFloatArm::Optimization, kConvGemm, &Make<Conv2DGemmFloatArm>},
    {&Conv2DIndirectFloatArm::Optimization, kConvIndirect, &Make<Conv2DIndirectFloatArm>},
};
const Candidate kInt16[] = {
    {&Conv2DGemmInt16Arm::Optimization, kConvGemm, &Make<Conv2DGemmInt16Arm>},
    {&Conv2DDirectInt16Arm::Optimization, kConvDirect, &Make<Conv2DDirectInt16Arm>},
    {&Conv2DIndirectInt16Arm::Optimization, kConvIndirect, &Make<Conv2DIndirectInt16Arm>},
    {&Always, kConvIm2Col, &Make<Conv2DIm2ColInt16Arm>},
};
const Candidate kInt8[] = {
    {&Conv2DDirectInt8Arm::Optimization, kConvDirect, &Make<Conv2DDirectInt8Arm>},
    {&Conv2DGemmInt8Arm::Optimization, kConvGemm, &Make<Conv2DGemmInt8Arm>},
    {&Conv2DIndirectInt8Arm::Optimization, kConvIndirect, &Make<Conv2DIndirectInt8Arm>},
    {&Always, kConvIm2Col, &Make<Conv2DIm2ColInt8Arm>},
};

template <size_t N>
ConvChoice Pick(const Candidate (&list)[N], const ConvParam& c, const LayerParam& l) {
    for (const Candidate& k : list)
        if (k.ok(c, l)) return {k.kind, k.make(c, l)};
    return {};
}

}  // namespace

bool DirectInt16Optimization(const ConvParam& c, const LayerParam& l) {
    return Conv2DDirectInt16Arm::Optimization(c, l);
}

bool IndirectInt16Optimization(const ConvParam& c, const LayerParam& l) {
    return Conv2DIndirectInt16Arm::Optimization(c, l);
}

bool DirectInt8Optimization(const ConvParam& c, const LayerParam& l) {
    return Conv2DDirectInt8Arm::Optimization(c, l);
}

bool IndirectInt8Optimization(const ConvParam& c, const LayerParam& l) {
    return Conv2DIndirectInt8Arm::Optimization(c, l);
}

ConvChoice ChooseConvStrategy(const ConvParam& c, const LayerParam& l) {
    const int32_t t = l.top_type_;
    if ((t != 4 && t != 2 && t != 1) || l.bottom_type_ != t) return {};
    const bool depthwise = c.group_ >= 2 && c.channel_out_ == c.channel_in_ && c.group_ == c.channel_in_;
    if (depthwise && Conv2DDepthwiseDirectFloatArm::Optimization(c, l))
        return {kConvDepthwise, Make<Conv2DDepthwiseDirectFloatArm>(c, l)};
    if (depthwise && t == 2) return {kConvDepthwise, Make<Conv2DDepthwiseDirectInt16Arm>(c, l)};
    if (depthwise && t == 1) return {kConvDepthwise, Make<Conv2DDepthwiseDirectInt8Arm>(c, l)};
    if (depthwise) return {kConvDepthwise, Make<Conv2D>(c, l)};
    if (t == 4) return Pick(kFloat, c, l);
    if (t == 2) return Pick(kInt16, c, l);
    return Pick(kInt8, c, l);
}

}  // namespace brevalto
