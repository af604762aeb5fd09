#pragma once
// Face model of the 240-point profile: the 106-point model with the
// detector's extra eyes, brows, lips and irises in place of the points derived
// from the landmarks, group by group, whenever they came with the frame.

#include "effect/Features/FaceMakeupV2/param/FaceParamV2ST106.h"

namespace VQE {

class FaceParamV2ST240 : public FaceParamV2ST106 {
public:
    using FaceParamV2ST106::update;
    // The 240 standard points: landmarks, left and right brow, left and right
    // eye (in the stored order of the extra record), lips.
    int update(float* points, int eleSize, int count, int width, int height, bool force) override;
    int update(const AIFaceInfoBase* face, int width, int height, int detectWidth, int detectHeight,
               MakeupV2::face_extra_info* extra) override {
        return FaceParamV2ST106::update(face, width, height, detectWidth, detectHeight, extra);
    }

    bool isMouthOpen() override;
    float getEyeOpenDegree(int eye) override;
    // With extra brows, first writes them into the face mesh's brow landmarks.
    const Points* getBrowThinVertex() override;

    void calEyePartPoints(const AIFaceInfoBase* face) override;
    void calMouthPartPoints(const AIFaceInfoBase* face) override;
    void calPupilPoints(const AIFaceInfoBase* face) override;
    void calBrowPartPoints(const AIFaceInfoBase* face) override;

protected:
    int standardPointCount() const override { return 240; }

private:
    // The standard face's contours, owned for the getters of later frames.
    MakeupV2::face_extra_info m_standardExtra;
};

}  // namespace VQE
