#pragma once
// The render manager's face-pick pre-processor ("face_pick"): each frame it
// keeps one picker per requested face ("face_pick_num", at most 10) and lets
// picker i pick face i of the "facedetect" record.  Frame thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effect/base/PreProcessor.h"

struct algorithm_result_face_st;

namespace VQE {

class FacePicker;
class FacePickPolicy;

class FacePickProcessor : public PreProcessor {
public:
    static constexpr int kMaxPickFaces = 10;
    using PolicyGenerator = std::function<FacePickPolicy*()>;

    explicit FacePickProcessor(const std::string& name);
    ~FacePickProcessor() override;

    void setPickFaceNum(int n);
    int getPickFaceNum() const { return m_pickCount; }
    void setFaceTextureScale(float scale) { m_faceTextureScale = scale; }
    void setPickPolicyGenerator(PolicyGenerator generator);
    size_t getPickerCount() const { return m_pickers.size(); }
    FacePicker* getPicker(size_t i) const { return i < m_pickers.size() ? m_pickers[i].get() : nullptr; }

    static int calculateFacePickNum(const VRC::CBundle& bundle);
    static const algorithm_result_face_st* extractFaceDetection(const VRC::CBundle& bundle);
    void adjustFacePicker(const VRC::CBundle& bundle);

protected:
    void init() override {}
    void handle(VRC::CBundle& bundle) override;

private:
    std::vector<std::unique_ptr<FacePicker>> m_pickers;
    int32_t m_pickCount = 0;
    float m_faceTextureScale = -1.0f;
    PolicyGenerator m_generator;
    bool m_generatorChanged = false;
};

}  // namespace VQE
