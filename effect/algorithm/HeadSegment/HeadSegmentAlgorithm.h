#pragma once
// Detector wrapper of requirement bit 35: head masks for one or two of the
// frame's faces, published under "headSeg".  Which faces is the process-wide
// FaceIndex: negative means the first two, i >= 0 face i only.
//
// The task copies the chosen faces' points when it is made, so a run never
// reads the frame bundle.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "effect/effect_framework/algorithm/AlgorithmBase.h"
#include "effect/effect_framework/algorithm/AlgorithmTask.h"
#include "vision/api/HeadSegApi.h"

struct algorithm_result_face_st;

namespace VQE {

class HeadSegmentTask : public AlgorithmTask {
public:
    static constexpr int kMaxFaces = 2;

    int getId() override { return 1; }
    void doExecute() override;
    void setImageData(const uint8_t* data, int32_t width, int32_t height, int32_t rotation, double timestamp);
    void setHandler(void* handler) { m_handler = handler; }
    // Copies the chosen faces, their points taken from frame coordinates into the task's image.
    void setFaceResult(const algorithm_result_face_st* faces, int32_t faceIndex);
    int32_t faceCount() const { return m_input.face_count; }

private:
    void* m_handler = nullptr;
    vision::HeadSegInput m_input{};
    vision::HeadSegOutput m_output{};
    vision::HeadSegFace m_faces[kMaxFaces]{};
};

class HeadSegmentAlgorithm : public AlgorithmBase {
public:
    static std::atomic<int32_t> FaceIndex;
    static constexpr int32_t kMaskSize = 128;

    HeadSegmentAlgorithm();
    ~HeadSegmentAlgorithm() override;
    const char* getClassName() const override { return "HeadSegmentAlgorithm"; }

    // Registers the creator for requirement bit 35; returns 1.
    static int registerAlgorithm();

    int init(ResourceFinder* finder) override;
    void release() override;
    const std::string getHandleKey() override { return "headSeg"; }
    int getAdditionalResources(const char* const*& list) override;
    AlgorithmTask* generateTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                VRC::CBundle& bundle, double timestamp, float scaleX, float scaleY) override;
    std::shared_ptr<VRC::Task> generateSynTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                               VRC::CBundle& bundle, double timestamp, float scaleX,
                                               float scaleY) override;

    void* moduleHandle() const { return m_handle; }

private:
    void fill(HeadSegmentTask& task, const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
              VRC::CBundle& bundle, double timestamp, float scaleX, float scaleY) const;

    void* m_handle = nullptr;
    int32_t m_config[2] = {kMaskSize, kMaskSize};
    std::shared_ptr<HeadSegmentTask> m_synTask;
};

}  // namespace VQE
