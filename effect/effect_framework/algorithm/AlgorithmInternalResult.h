#pragma once
// Base of the detection result records that the algorithm adapters fill from
// graph results: the frame bundle, the event bus and the scripts read them.
// The manager keeps one record per (pipeline, execute index, type), clears
// it before every conversion and reuses it frame after frame.

#include <cstdint>

#include "effect/effect_framework/luasystem/BaseLuaObject.h"

struct algorithm_internal_result_st : public BaseLuaObject {
    // Two words records never interpret; copies carry them over verbatim.
    uint64_t header[2] = {0, 0};
    // Time of the frame the detection ran on (set after the run).
    double timestamp = 0.0;

    const char* getClassName() const override { return "algorithm_internal_result_st"; }
    uint64_t GetClassNameHash() const override { return hashClassName(getClassName()); }
    // A new script view of the record (a BaseLuaObject*, owned by the caller);
    // records without one answer null.
    virtual void* generateLuaObject() { return nullptr; }
    // A new record holding a full copy; the caller owns it.
    virtual algorithm_internal_result_st* clone() const = 0;
    // Back to the empty state.
    virtual void clear() = 0;
};
