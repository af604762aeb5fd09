#include "effect/effect_framework/algorithm/AlgorithmStatisticsInfo.h"

#include <utility>

AlgorithmStatisticsInfo::~AlgorithmStatisticsInfo() { flush(); }

std::shared_ptr<ModelLoadInfo> AlgorithmStatisticsInfo::createModelInfo() {
    auto record = std::make_shared<ModelLoadInfo>();
    m_records.push_back(record);
    return record;
}

void AlgorithmStatisticsInfo::clear() {
    m_changed = false;
    m_records.clear();
}

void AlgorithmStatisticsInfo::flush() {
    for (const auto& record : m_records) {
        if (!record) continue;
        for (const auto& event : record->events()) {
            if (event) event->flush();
        }
        record->clear();
    }
    // Emptied records that no wrapper holds any more would only pile up.
    std::vector<std::shared_ptr<ModelLoadInfo>> kept;
    for (auto& record : m_records) {
        if (record && record.use_count() > 1) kept.push_back(std::move(record));
    }
    m_records.swap(kept);
}
