#pragma once
// One detection run of a wrapper: reads an image it does not own and fills a
// result record it does not own.  Synchronous runs execute on the frame
// thread; asynchronous ones on the system's worker, where the task holds the
// system's asynchronous lock for the whole detection (unless it is part of a
// pipeline) and tells the effect manager when it is done, so the detection
// image stays valid until then.

#include <cstdint>
#include <string>

#include "render_core/util/async/worker/Task.h"

struct algorithm_internal_result_st;

namespace VQS {
class IEvent;
}

namespace VQE {

class EffectInterface;

class AlgorithmTask : public VRC::Task {
public:
    AlgorithmTask() = default;
    AlgorithmTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation, double timestamp)
        : m_data(data), m_width(width), m_height(height), m_rotation(rotation), m_timestamp(timestamp) {}
    ~AlgorithmTask() override = default;

    void execute() override;
    int getId() override = 0;
    // A queued run that never ran still ends its pending detection.
    void onCancel() override;
    virtual void doExecute() = 0;
    virtual void setPipeline(bool pipeline) { m_pipeline = pipeline; }
    virtual void setForceMode(bool) {}
    virtual void setImageMode(bool) {}
    virtual std::string getInputImgTag() { return m_inputImgTag; }
    virtual void setInputImgTag(const std::string& tag) { m_inputImgTag = tag; }

    void setPixelFormat(int32_t format) { m_pixelFormat = format; }
    void setXScale(float scale) { m_xScale = scale; }
    void setYScale(float scale) { m_yScale = scale; }
    void setResult(algorithm_internal_result_st* result) { m_result = result; }
    void setEffect(EffectInterface* effect) { m_effect = effect; }
    // Queues an event on the effect manager's bus from any thread; nothing without an effect.
    void outsideNtfEvent(const VQS::IEvent* event);

    algorithm_internal_result_st* result() const { return m_result; }
    EffectInterface* effect() const { return m_effect; }
    bool pipeline() const { return m_pipeline; }

protected:
    // The image a run reads and its time.
    void storeImage(const uint8_t* data, int32_t width, int32_t height, int32_t rotation, double timestamp) {
        m_data = data;
        m_width = width;
        m_height = height;
        m_rotation = rotation;
        m_timestamp = timestamp;
    }

    const uint8_t* m_data = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_rotation = 0;
    int32_t m_pixelFormat = 0;
    float m_xScale = 1.0f;
    float m_yScale = 1.0f;
    double m_timestamp = 0.0;
    bool m_pipeline = false;
    algorithm_internal_result_st* m_result = nullptr;
    EffectInterface* m_effect = nullptr;
    std::string m_inputImgTag;
};

}  // namespace VQE
