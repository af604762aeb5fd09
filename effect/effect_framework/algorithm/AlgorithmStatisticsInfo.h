#pragma once
// The model-load statistics of one algorithm system: one record per wrapper
// initialisation.  flush() reports every event that carries data, once, and
// drops the records; the system flushes at the checkpoints of its
// requirement refresh.  Frame thread only.

#include <memory>
#include <vector>

#include "effect/effect_framework/algorithm/ModelLoadInfo.h"
#include "effect/effect_framework/algorithm/StatisticsInfo.h"

class AlgorithmStatisticsInfo : public StatisticsInfo {
public:
    ~AlgorithmStatisticsInfo() override;

    // A new record, appended to the list.
    std::shared_ptr<ModelLoadInfo> createModelInfo();

    void clear() override;
    void flush() override;
    // Nothing to dump: null.
    cJSON* dump() const override { return nullptr; }

    size_t recordCount() const { return m_records.size(); }

private:
    std::vector<std::shared_ptr<ModelLoadInfo>> m_records;
};
