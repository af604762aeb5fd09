#pragma once
// Detector wrapper of requirement bit 45: known image targets recognised by
// the AR-scan module, published under "arscan", sent as an event and as
// message 26.  The scanner is built from a target model and a vocabulary,
// the defaults or the pair a parameter file names (relative to its folder);
// message 22 (1) and disabling reset it.

#include <atomic>
#include <cstdint>
#include <string>

#include "effect/effect_framework/algorithm/AlgorithmBase.h"
#include "effect/effect_framework/algorithm/AlgorithmResultArScan.h"
#include "effect/effect_framework/algorithm/AlgorithmTask.h"
#include "render_core/util/message/MessageCenter.h"

namespace VQE {

struct algorithm_param_ar_scan : algorithm_internal_param_st {
    algorithm_param_ar_scan() { reset(); }
    void reset() override;
    // A name from the parameter file, taken relative to the file's folder.
    std::string relative2AbsPath(const std::string& name) const;

    std::string serialModelPath;
    std::string vocModelPath;
};

class ARScanTask : public AlgorithmTask {
public:
    ARScanTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation, double timestamp)
        : AlgorithmTask(data, width, height, rotation, timestamp) {}
    int getId() override { return 1; }
    void doExecute() override;
    void setDetector(void* scanner) { m_scanner = scanner; }
    void setShouldMirror(bool mirror) { m_shouldMirror = mirror; }
    void doResetARScan();
    // The status the app sees: 0 -> 1, 1 -> 2, 2 -> 3, anything else 6.
    static int arScanStatus2UniformScanCode(int status);

private:
    int32_t m_bytesPerPixel = 1;
    void* m_scanner = nullptr;
    bool m_shouldMirror = false;
};

class ARScanAlgorithm : public AlgorithmBase, public VRC::Receiver {
public:
    static constexpr int kMissingData = -25;
    static constexpr int kSteerMessage = 22;
    static constexpr int kTargetMessage = 26;

    ARScanAlgorithm();
    ~ARScanAlgorithm() override;
    const char* getClassName() const override { return "ARScanAlgorithm"; }

    // Registers the creator for requirement bit 45; returns 1.
    static int registerAlgorithm();

    int init(ResourceFinder* finder) override;
    void release() override;
    int enableAlgorithm(VqeRequirement requirement) override;
    void setChangeMsg(int, bool) override {}
    const std::string getHandleKey() override { return "arscan"; }
    std::string getRequirementTag() const override { return "ARScanParam"; }
    int getAdditionalResources(const char* const*& list) override;
    AlgorithmTask* generateTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                VRC::CBundle& bundle, double timestamp, float scaleX, float scaleY) override;
    void parseParam(cJSON* json, algorithm_internal_param_st* param) override;
    void onParamChanged(const algorithm_internal_param_st* param) override;

    bool Update(unsigned int msgId, long first, long second, const char* text) override;

    int initWithDataBuffer(const char* serial, const char* vocabulary, int64_t serialSize, int64_t vocabularySize);
    bool initWithPath(const std::string& serialPath, const std::string& vocabularyPath);
    void resetHandlerIfNeeded();
    // release() with the module's code.
    int releaseScanner();

    void* scanner() const { return m_scanner; }
    const algorithm_param_ar_scan* param() const { return static_cast<const algorithm_param_ar_scan*>(m_param.get()); }

private:
    ResourceFinder* m_finder = nullptr;
    void* m_scanner = nullptr;
    std::atomic<bool> m_reset{false};
};

}  // namespace VQE
