#pragma once
// Detector wrapper of requirement bit 49: face shape attributes from the
// beauty-attribute predictor and eye rates from the face-GAN classifier, for
// the faces face detection published.  The record goes under
// "face_attributes", as an event, and as a JSON text message (34) to the app.
//
// A task copies the face record when it is made, so an asynchronous run
// never reads a record the frame thread has moved on from.

#include <cstdint>
#include <memory>
#include <string>

#include "effect/effect_framework/algorithm/AlgorithmBase.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmTask.h"

struct algorithm_result_face_attrs_st;

namespace VQE {

class FaceAttributesTask : public AlgorithmTask {
public:
    static const char* const kAttributeNames[18];
    static constexpr int32_t kMessageId = 34;

    int getId() override { return 1; }
    void doExecute() override;
    void setImageData(const uint8_t* data, int32_t width, int32_t height, int32_t rotation, double timestamp);
    void setHandle(void* gan, void* attributes) {
        m_gan = gan;
        m_attributes = attributes;
    }
    // Copies the frame's face record (null: no faces).
    void setFaces(const algorithm_result_face_st* faces);

    // The text sent to the app for a filled record.
    static std::string toJson(const algorithm_result_face_attrs_st& record);

private:
    void notify(const algorithm_result_face_attrs_st& record);

    void* m_gan = nullptr;
    void* m_attributes = nullptr;
    bool m_hasFaces = false;
    algorithm_result_face_st m_faces;
};

class FaceAttributesAlgorithm : public AlgorithmBase {
public:
    static constexpr int kInitFailed = -52;

    FaceAttributesAlgorithm();
    ~FaceAttributesAlgorithm() override;
    const char* getClassName() const override { return "FaceAttributesAlgorithm"; }

    // Registers the creator for requirement bit 49; returns 1.
    static int registerAlgorithm();

    int init(ResourceFinder* finder) override;
    void release() override;
    std::string getAlgorithmName() override { return "FaceAttributesAlgorithm"; }
    const std::string getHandleKey() override { return "face_attributes"; }
    int getAdditionalResources(const char* const*& list) override;
    AlgorithmTask* generateTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                VRC::CBundle& bundle, double timestamp, float scaleX, float scaleY) override;
    std::shared_ptr<VRC::Task> generateSynTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                               VRC::CBundle& bundle, double timestamp, float scaleX,
                                               float scaleY) override;

    void* attributeHandle() const { return m_attributeHandle; }
    void* ganHandle() const { return m_ganHandle; }

private:
    void fill(FaceAttributesTask& task, const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
              VRC::CBundle& bundle, double timestamp) const;

    void* m_attributeHandle = nullptr;
    void* m_ganHandle = nullptr;
    std::shared_ptr<FaceAttributesTask> m_synTask;
};

}  // namespace VQE
