#include "effect/Features/Brush2D/model/Brush2DParamRecord.h"

#include "effect/Features/Brush2D/model/Brush2DParameters.h"
#include "effect/api/vqe_effect_composer_api.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

// The validMask bits of the record's fields.
enum : unsigned {
    BIT_STROKE_SIZE = 0,
    BIT_STROKE_STEP = 1,
    BIT_FEATHER_SIZE = 2,
    BIT_EXTRA_FLAG = 3,
    BIT_SPEED_INFLUENCE = 4,
    BIT_NOISE_INFLUENCE = 5,
    BIT_USE_ORIENTATION = 6,
    BIT_ORIENT = 7,
    BIT_BRUSH_TYPE = 8,
    BIT_CURVE_TYPE = 9,
    BIT_COLOUR = 10,
};

bool has(uint32_t mask, unsigned bit) { return (mask >> bit) & 1u; }

// One direction of the copy: `Apply` true writes the record into the parameters.
template <bool Apply, class Record, class Params>
void exchange(Record& record, Params& params) {
    const uint32_t mask = record.validMask;
    auto copy = [&](unsigned bit, auto& recordField, auto& paramsField) {
        if (!has(mask, bit)) return;
        if constexpr (Apply)
            paramsField = recordField;
        else
            recordField = paramsField;
    };
    copy(BIT_STROKE_SIZE, record.strokeSize, params.strokeSize);
    copy(BIT_STROKE_STEP, record.strokeStep, params.strokeStep);
    copy(BIT_FEATHER_SIZE, record.featherSize, params.featherSize);
    copy(BIT_EXTRA_FLAG, record.extraFlag, params.extraFlag);
    copy(BIT_SPEED_INFLUENCE, record.speedInfluence, params.speedInfluence);
    copy(BIT_NOISE_INFLUENCE, record.noiseInfluence, params.noiseInfluence);
    copy(BIT_USE_ORIENTATION, record.useOrientation, params.useOrientation);
    copy(BIT_ORIENT, record.orient, params.orient);
    copy(BIT_BRUSH_TYPE, record.brushType, params.brushType);
    copy(BIT_CURVE_TYPE, record.curveType, params.curveType);
    if (has(mask, BIT_COLOUR)) {
        if constexpr (Apply) {
            params.colour = VRC::Vec4(record.colour[0], record.colour[1], record.colour[2], record.colour[3]);
            params.alpha = record.colour[3];
        } else {
            record.colour[0] = params.colour.x;
            record.colour[1] = params.colour.y;
            record.colour[2] = params.colour.z;
            record.colour[3] = params.colour.w;
        }
    }
}

}  // namespace

void applyBrush2DParamRecord(const vqe_brush2d_param_st& record, Brush2DParametersSt& params) {
    exchange<true>(record, params);
}

void readBrush2DParamRecord(const Brush2DParametersSt& params, vqe_brush2d_param_st& record) {
    exchange<false>(record, params);
}

bool brush2DColourArrayFits(const float* rgba, int64_t count, const char* operation) {
    constexpr int64_t kColourValues = 4;
    if (rgba && count >= kColourValues) return true;
    VQE_LOGE("%s: %lld colour values, %lld needed", operation, static_cast<long long>(count),
             static_cast<long long>(kColourValues));
    return false;
}

}  // namespace VQE
