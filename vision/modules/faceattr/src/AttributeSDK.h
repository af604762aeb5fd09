#pragma once
// The face attribute handle: up to four small networks run on aligned
// square crops of each face, with age and gender smoothed per face ID over
// its most frontal samples (and skipped once stable) and happiness,
// attractiveness and the expression class over the last ten frames.
// One thread at a time; owns its networks and histories.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vision/core/VisionTypes.h"
#include "vision/modules/faceattr/src/AttrSmoothers.h"
#include "vision/modules/faceattr/src/AttrTypes.h"

namespace cv {
class Mat;
}

namespace vorpa {
class ModelPredictor;
namespace package {
class ModelPackage;
}

namespace attr {

// The aligned square crop of a face in BGR: the eye midpoint (points 55 and
// 58) and mouth midpoint (points 84 and 90) land on `anchors` (eye x, y,
// mouth x, y) of a size x size crop.  `format` is the frame's pixel format.
void CropFaceBGR(const cv::Mat& frame, int format, const AIFaceInfoBase& face, int size, const float anchors[4],
                 cv::Mat& bgr);

// The four networks and their model names.
class AttributePredictor {
public:
    AttributePredictor();
    ~AttributePredictor();

    // 0; -5 when the model lacks config or weight, or its network cannot be
    // built (nothing is kept then).
    int LoadAge(package::ModelPackage& pack);
    int LoadExp(package::ModelPackage& pack);
    int LoadConfused(package::ModelPackage& pack);
    int LoadType(package::ModelPackage& pack);

    ModelPredictor* age() { return m_age.get(); }
    ModelPredictor* exp() { return m_exp.get(); }
    ModelPredictor* confused() { return m_confused.get(); }
    ModelPredictor* type() { return m_type.get(); }

private:
    std::unique_ptr<ModelPredictor> m_age, m_exp, m_confused, m_type;
};

class AttributeSDK {
public:
    AttributeSDK();
    ~AttributeSDK();

    int InitFromBuf(const char* buf, int len);
    int LoadTypeFromBuf(int type, const char* buf, int len);
    void SetParam(int kind, float value);

    // One call over `count` faces; results[i] for face i.  Arguments are
    // checked by the caller.
    int Predict(const unsigned char* image, int format, int width, int height, int stride,
                const AIFaceInfoBase* faces, int count, int64_t request, AttrInfo* results);

    int interval() const { return m_interval; }
    bool stopWhenStable() const { return m_stopWhenStable; }

private:
    int RunNet(ModelPredictor* net, const cv::Mat& frame, int format, const AIFaceInfoBase& face, int size,
               const float anchors[4]);
    int ExpressionGroup(const cv::Mat& frame, int format, const AIFaceInfoBase* faces, int count, AttrInfo* out);
    int AgeGroup(const cv::Mat& frame, int format, const AIFaceInfoBase* faces, int count, bool still,
                 AttrInfo* out);
    int TypeGroup(const cv::Mat& frame, int format, const AIFaceInfoBase* faces, int count, AttrInfo* out);
    int ConfusedGroup(const cv::Mat& frame, int format, const AIFaceInfoBase* faces, int count, AttrInfo* out);

    AttributePredictor m_predictor;
    bool m_mainReady = false;
    bool m_typeReady = false;
    int m_interval = 12;
    int m_param2 = 2;
    bool m_stopWhenStable = true;
    std::map<int, AttrStack> m_ageStacks;
    std::map<int, AttrStack> m_genderStacks;
    std::map<int, Smooth> m_happy;
    std::map<int, Smooth> m_attractive;
    std::map<int, Smooth> m_expClass;
};

}  // namespace attr
}  // namespace vorpa
