#pragma once
// Memoji-match node (type 84): a short face scan (about 22 frames) that
// matches the user's face to avatar resources.  The module runs on every
// fifth frame of the scan; one accumulator per gender keeps the best-scoring
// resource of each part, and the scan ends by choosing one of them.

#include <cstdint>
#include <string>

#include "algorithm_graph/Algorithm/MemojiMatch/MemojiMatchBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace vision {
struct MemojiMatchResult;
}

namespace Zask {

// The part of a path before its last "."; "" when it has none or only one
// at its first character.
std::string fileNameWithoutExtension(const std::string& path);

class AlgorithmMemojiMatch : public ZaskAlgorithm {
public:
    explicit AlgorithmMemojiMatch(ZaskApplication* application);

    // Read by tests.
    const LustrinEngine::SharePtr<MemojiMatchBuffer>& boyAccumulator() const { return m_boy; }
    const LustrinEngine::SharePtr<MemojiMatchBuffer>& otherAccumulator() const { return m_other; }
    int32_t scanFrame() const { return m_scanFrame; }

protected:
    ~AlgorithmMemojiMatch() override;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

private:
    bool startTest(const ZaskAlgorithmNodeContext& context, MemojiMatchBuffer& out, std::string& reason);
    void resetAccumulators();
    void ensureAccumulators();
    void runModule(ZaskAlgorithmNodeContext& context, MemojiMatchBuffer& out);
    void fold(MemojiMatchBuffer& out);

    MemojiFeatureTable* m_tables[kMemojiFeatureCategories] = {};
    bool m_haveTables = false;
    LustrinEngine::SharePtr<MemojiMatchBuffer> m_boy;
    LustrinEngine::SharePtr<MemojiMatchBuffer> m_other;
    int32_t m_runCount = 5;
    int32_t m_runInterval = 4;
    int32_t m_stableLimit = 10;
    int32_t m_scanFrame = 0;
    int32_t m_stableFrames = 0;
    int32_t m_sinceRun = 0;
    bool m_lastWasBoy = false;
    float m_boyTotal = 0.0f;
    float m_otherTotal = 0.0f;
};

}  // namespace Zask
