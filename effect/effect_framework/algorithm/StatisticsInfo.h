#pragma once
// Base of the model-load statistics records.  Setters of the derived records
// mark the record changed; flush() reports what changed (where a record
// reports at all) and clears it.  dump() gives a new cJSON value the caller
// frees, or null.

#include <string>

struct cJSON;

class StatisticsInfo {
public:
    virtual ~StatisticsInfo() = default;
    virtual void clear() = 0;
    virtual void flush() = 0;
    virtual cJSON* dump() const = 0;

    // dump() as unformatted JSON text; empty when dump() gives nothing.
    std::string print() const;

    bool changed() const { return m_changed; }

protected:
    bool m_changed = false;
};
