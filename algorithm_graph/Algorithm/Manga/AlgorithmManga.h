#pragma once
// Manga portrait node (type 98): turns up to five people and pets of the
// frame into manga-style portraits with the manga library, and publishes them
// as portrait records, an optional background and as GAN images.

#include <cstdint>

#include "algorithm_graph/Algorithm/Manga/MangaBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class ZaskGanImageArray;

class AlgorithmManga : public ZaskAlgorithm {
public:
    static constexpr int kModelTableSize = 20;

    explicit AlgorithmManga(ZaskApplication* application);

    // Read by tests.
    const AlgorithmMangaConfig& appliedConfig() const { return m_applied; }
    const int32_t* modelTable() const { return m_modelTable; }

    // Splits at "," (runs of commas count as one) and converts each piece
    // with the C float conversion.
    static std::vector<float> splitFloats(const std::string& text);

protected:
    ~AlgorithmManga() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

private:
    AlgorithmMangaConfig buildConfig() const;
    int64_t readInt(const std::string& key, int64_t fallback) const;
    float readFloat(const std::string& key, float fallback) const;
    void clearOutputs(MangaBuffer& buffer, ZaskGanImageArray* gan);

    int32_t m_modelTable[kModelTableSize] = {-1};
    AlgorithmMangaConfig m_applied;
};

}  // namespace Zask
