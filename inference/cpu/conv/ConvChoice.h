#pragma once
// The run-time choice of a convolution strategy from the layer's records.
//
// The element type of the output picks the family (4 float, 2 int16, 1 int8;
// the input must have the same type).  A depthwise layer (group >= 2 and
// group == channel_in_ == channel_out_) takes its family's depthwise direct
// strategy; otherwise the candidates are tried in order and the first whose
// predicate holds is taken:
//   float:  direct (4), packed GEMM (5), GEMM (3), indirect (0)
//   int16:  GEMM (3), direct (4), indirect (0), im2col (2)
//   int8:   direct (4), GEMM (3), indirect (0), im2col (2)
// Element types without a family get the plain Conv2D, whose weight
// loading fails with 2.
#include <cstdint>
#include <memory>

#include "inference/cpu/conv/ConvParam.h"

namespace brevalto {

class Conv2D;

struct ConvChoice {
    int32_t kind = 0;
    std::shared_ptr<Conv2D> strategy;  // null: no family for these element types
};

ConvChoice ChooseConvStrategy(const ConvParam& conv, const LayerParam& layer);

// The fixed-point direct and indirect predicates (the strategies' own),
// each including the test that input and output have the family's type.
bool DirectInt16Optimization(const ConvParam& c, const LayerParam& l);
bool IndirectInt16Optimization(const ConvParam& c, const LayerParam& l);
bool DirectInt8Optimization(const ConvParam& c, const LayerParam& l);
bool IndirectInt8Optimization(const ConvParam& c, const LayerParam& l);

// Geometry tests the predicates share.
inline bool AllPads(const ConvParam& c, int32_t v) {
    return c.pad_top_ == v && c.pad_bottom_ == v && c.pad_left_ == v && c.pad_right_ == v;
}
inline bool PointwiseUnitGeometry(const ConvParam& c) {
    return AllPads(c, 0) && c.kernel_h_ == 1 && c.kernel_w_ == 1 && c.dilation_h_ == 1 && c.dilation_w_ == 1 &&
           c.stride_h_ == 1 && c.stride_w_ == 1;
}
inline bool TypesAre(const LayerParam& l, int32_t t) { return l.bottom_type_ == t && l.top_type_ == t; }

}  // namespace brevalto
