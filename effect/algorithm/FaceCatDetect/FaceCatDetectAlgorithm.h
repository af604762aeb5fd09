#pragma once
// Detector wrapper of requirement bit 7: cat faces with 82 key points, in
// frame coordinates, published under "catfacedetect".  No parameters, no
// event and no module sharing.

#include <cstdint>
#include <string>

#include "effect/effect_framework/algorithm/AlgorithmBase.h"
#include "effect/effect_framework/algorithm/AlgorithmTask.h"
#include "vision/api/CatFaceApi.h"

namespace VQE {

class FaceCatDetectTask : public AlgorithmTask {
public:
    FaceCatDetectTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation, double timestamp)
        : AlgorithmTask(data, width, height, rotation, timestamp) {}
    int getId() override { return 1; }
    void doExecute() override;
    void setDetector(void* detector) { m_detector = detector; }

private:
    void* m_detector = nullptr;
    vision::CatFaceResult m_output{};
};

class FaceCatDetectAlgorithm : public AlgorithmBase {
public:
    static constexpr int32_t kMaxFaces = 10;
    static constexpr int kInitFailed = -28;

    FaceCatDetectAlgorithm();
    ~FaceCatDetectAlgorithm() override;
    const char* getClassName() const override { return "FaceCatDetectAlgorithm"; }

    // Registers the creator for requirement bit 7; returns 1.
    static int registerAlgorithm();

    int init(ResourceFinder* finder) override;
    void release() override;
    const std::string getHandleKey() override { return "catfacedetect"; }
    int getAdditionalResources(const char* const*& list) override;
    AlgorithmTask* generateTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                VRC::CBundle& bundle, double timestamp, float scaleX, float scaleY) override;

    void* moduleHandle() const { return m_handle; }

private:
    void* m_handle = nullptr;
};

}  // namespace VQE
