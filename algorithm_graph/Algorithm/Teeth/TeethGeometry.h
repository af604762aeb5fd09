#pragma once
// The two tests of the teeth node: is the mouth open (with hysteresis per
// result slot), and do the teeth really show between the lips once the face
// is brought onto the mean face shape.

#include <cstdint>

#include "vision/api/FaceTypes.h"

namespace Zask {

// The mean face shape in the 106-point layout, x and y per point.
extern const float MeanTeeth[2 * vision::AI_FACE_POINT_NUM];

struct TeethPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// Ten slots indexed by the position of a result in the module's output.
struct MouthTeethInfo {
    static constexpr int kSlots = 10;
    int32_t previousStatus[kSlots];  // -1 none, 0 closed, 1 open
    float referenceRatio[kSlots];    // -1 not measured yet
    MouthTeethInfo() {
        for (int i = 0; i < kSlots; ++i) {
            previousStatus[i] = -1;
            referenceRatio[i] = -1.0f;
        }
    }
};

// The least-squares similarity (rotation, uniform scale, shift) mapping the
// 106 points onto the mean shape, as a 2 x 3 matrix row by row.
void similarityToMean(const AIPoint* points, const float* mean, float matrix[6]);

// The mouth test of one result slot; updates the slot's history.  A mouth
// of no width counts as closed.
int32_t mouthTest(MouthTeethInfo& history, int slot, const AIFaceInfoBase& face, float threshold);

// The teeth test of one result: the lip line crossed below the two upper
// teeth points is farther away than a third of the teeth's width.
int32_t teethTest(const AIFaceInfoBase& face, const AIFaceInfoExtra& extra, const AIPoint teeth[8]);

}  // namespace Zask
