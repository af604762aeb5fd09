#pragma once
// Exchange of brush parameters with the app's record: only the fields whose
// validMask bit (0 to 10) is set are copied, in either direction.

#include <cstdint>

struct vqe_brush2d_param_st;

namespace VQE {

struct Brush2DParametersSt;

void applyBrush2DParamRecord(const vqe_brush2d_param_st& record, Brush2DParametersSt& params);
void readBrush2DParamRecord(const Brush2DParametersSt& params, vqe_brush2d_param_st& record);

// A stroke colour from the app is read as four values (r, g, b, a): a null or
// shorter array is refused with an error line naming the operation.
bool brush2DColourArrayFits(const float* rgba, int64_t count, const char* operation);

}  // namespace VQE
