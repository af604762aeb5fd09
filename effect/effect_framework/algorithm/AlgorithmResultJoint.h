#pragma once
// The joint records of the two joint adapters: "joint" (a variable list of up
// to 20 joints with radius and type) and "jointV2" (eight fixed joints with a
// detected flag).  Pixels in display space.

#include <cstdint>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct JointEntry {
    int32_t x = 0;
    int32_t y = 0;  // not flipped
    int32_t radius = 0;
    int32_t type = 0;
};

// The entries live inside the record and `joints` points at them (or is
// null when cleared), so a copy on the event bus or a clone keeps its own
// entries after the adapter converts the next frame.
struct algorithm_result_joint_st : algorithm_internal_result_st {
    static constexpr int kMaxJoints = 20;

    JointEntry* joints = nullptr;
    int32_t joint_count = 0;
    JointEntry entries[kMaxJoints];

    algorithm_result_joint_st() = default;
    algorithm_result_joint_st(const algorithm_result_joint_st& other) : algorithm_internal_result_st(other) {
        copyFrom(other);
    }
    algorithm_result_joint_st& operator=(const algorithm_result_joint_st& other) {
        if (this != &other) {
            algorithm_internal_result_st::operator=(other);
            copyFrom(other);
        }
        return *this;
    }

    const char* getClassName() const override { return "algorithm_result_joint_st"; }
    algorithm_result_joint_st* clone() const override {
        auto* copy = new algorithm_result_joint_st(*this);
        copy->header[0] = 0;
        copy->header[1] = 0;
        return copy;
    }
    void clear() override {
        joints = nullptr;
        joint_count = 0;
        for (JointEntry& entry : entries) entry = JointEntry();
    }

private:
    void copyFrom(const algorithm_result_joint_st& other) {
        joint_count = other.joint_count;
        for (int i = 0; i < kMaxJoints; ++i) entries[i] = other.entries[i];
        joints = other.joints ? entries : nullptr;
    }
};

struct algorithm_result_jointV2_st : algorithm_internal_result_st {
    static constexpr int kPoints = 8;

    int32_t key_points_x[kPoints] = {};
    int32_t key_points_y[kPoints] = {};  // flipped: origin top left
    bool key_points_detected[kPoints] = {};
    int32_t number = 0;

    const char* getClassName() const override { return "algorithm_result_jointV2_st"; }
    // A new script view of the record; the caller owns it.
    void* generateLuaObject() override;
    algorithm_result_jointV2_st* clone() const override { return new algorithm_result_jointV2_st(*this); }
    void clear() override {
        for (int i = 0; i < kPoints; ++i) {
            key_points_x[i] = 0;
            key_points_y[i] = 0;
            key_points_detected[i] = false;
        }
        number = 0;
    }
};
