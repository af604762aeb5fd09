#pragma once
// The model loads of one wrapper initialisation: one event per model file.

#include <memory>
#include <vector>

#include "effect/effect_framework/algorithm/ModelLoadEventInfo.h"
#include "effect/effect_framework/algorithm/StatisticsInfo.h"

class ModelLoadInfo : public StatisticsInfo {
public:
    // A new event with its own fresh model info, appended to the list.
    std::shared_ptr<ModelLoadEventInfo> createInfo();

    // Empties the event list (events still held elsewhere report when dropped).
    void clear() override { m_events.clear(); }
    void flush() override { m_changed = false; }
    // An array of the events' dumps.
    cJSON* dump() const override;

    const std::vector<std::shared_ptr<ModelLoadEventInfo>>& events() const { return m_events; }

private:
    std::vector<std::shared_ptr<ModelLoadEventInfo>> m_events;
};
