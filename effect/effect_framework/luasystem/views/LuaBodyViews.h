#pragma once
// Script views of the hand, body, joint and avatar-drive results (see
// LuaFaceViews.h for the rules every view follows).

#include <cstdint>
#include <optional>

#include "effect/api/vqe_script_geometry.h"
#include "effect/effect_framework/algorithm/AlgorithmResultJoint.h"
#include "effect/effect_framework/luasystem/BaseLuaObject.h"
#include "effect/effect_framework/luasystem/views/LuaKeyPoint.h"

struct algorithm_result_hand_st;
struct algorithm_result_skeleton_st;
struct algorithm_result_avatar_drive_st;

class LuaHandInfo : public BaseLuaObject {
public:
    static constexpr int kSlots = 2;
    static constexpr int kKeyPoints = 22;
    static constexpr int kExtensionPoints = 2;
    struct Hand {
        int32_t id = 0;
        int32_t action = 0;
        LuaKeyPoint key_points[kKeyPoints];
        LuaKeyPoint extension_points[kExtensionPoints];
        vqe_rect rect{0, 0, 0, 0};
    };
    LuaHandInfo();
    explicit LuaHandInfo(const algorithm_result_hand_st& record);
    const char* getClassName() const override { return "LuaHandInfo"; }

    int getHandCount() const { return m_handCount; }
    std::optional<LuaKeyPoint> getHandKeyPoint(int hand, int i) const;
    std::optional<LuaKeyPoint> getHandExtensionPoints(int hand, int i) const;
    std::optional<vqe_rect> getHandRect(int hand) const;
    int getHandId(int hand) const { return slot(hand) ? slot(hand)->id : 0; }
    int getAction(int hand) const { return slot(hand) ? slot(hand)->action : 0; }

private:
    const Hand* slot(int hand) const { return hand >= 0 && hand < kSlots ? &m_hands[hand] : nullptr; }
    int32_t m_handCount = 0;
    Hand m_hands[kSlots];
};

class LuaSkeletonInfo : public BaseLuaObject {
public:
    static constexpr int kSlots = 5;
    static constexpr int kKeyPoints = 18;
    struct Body {
        LuaKeyPoint key_points[kKeyPoints];
        vqe_rect rect{0, 0, 0, 0};
        int32_t id = 0;
    };
    LuaSkeletonInfo() = default;
    explicit LuaSkeletonInfo(const algorithm_result_skeleton_st& record);
    const char* getClassName() const override { return "LuaSkeletonInfo"; }

    int getSkeletonCount() const { return m_count; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    std::optional<LuaKeyPoint> getSkeletonKeyPoint(int body, int i) const;
    std::optional<vqe_rect> getSkeletonRect(int body) const;
    int getSkeletonID(int body) const { return slot(body) ? slot(body)->id : 0; }

private:
    const Body* slot(int body) const { return body >= 0 && body < kSlots ? &m_bodies[body] : nullptr; }
    int32_t m_count = 0;
    Body m_bodies[kSlots];
    int32_t m_width = 0;
    int32_t m_height = 0;
};

class LuaJointInfo : public BaseLuaObject {
public:
    LuaJointInfo() = default;
    explicit LuaJointInfo(const algorithm_result_jointV2_st& record) : m_record(record) {}
    const char* getClassName() const override { return "LuaJointInfo"; }

    int getNumber() const { return m_record.number; }
    int getPositionX(int i) const { return inRange(i) ? m_record.key_points_x[i] : 0; }
    int getPositionY(int i) const { return inRange(i) ? m_record.key_points_y[i] : 0; }
    bool getDetect(int i) const { return inRange(i) && m_record.key_points_detected[i]; }

private:
    static bool inRange(int i) { return i >= 0 && i < algorithm_result_jointV2_st::kPoints; }
    algorithm_result_jointV2_st m_record;
};

class LuaAvatarDriveInfo : public BaseLuaObject {
public:
    static constexpr int kSlots = 3;
    static constexpr int kCoefficients = 52;
    struct Item {
        float coefficients[kCoefficients] = {};
        int32_t id = 0;
        int32_t state = 0;
    };
    LuaAvatarDriveInfo() = default;
    explicit LuaAvatarDriveInfo(const algorithm_result_avatar_drive_st& record);
    const char* getClassName() const override { return "LuaAvatarDriveInfo"; }

    int getAvatarDriveCount() const { return m_count; }
    int getAvatarDriveInfoID(int i) const { return i >= 0 && i < kSlots ? m_items[i].id : 0; }
    int getAvatarDriveInfoState(int i) const { return i >= 0 && i < kSlots ? m_items[i].state : 0; }
    const Item* item(int i) const { return i >= 0 && i < kSlots ? &m_items[i] : nullptr; }

private:
    int32_t m_count = 0;
    Item m_items[kSlots];
};
