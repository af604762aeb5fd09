#include "effect/effect_framework/luasystem/views/LuaBodyViews.h"

#include <algorithm>
#include <cmath>

#include "effect/effect_framework/algorithm/AlgorithmResultAvatarDrive.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"

namespace {
int copiedItems(int32_t count, int slots) { return std::clamp<int32_t>(count, 0, slots); }
LuaKeyPoint keyPointOf(const ZVKeyPoint& p) { return LuaKeyPoint{p.x, p.y, p.is_detect}; }
}  // namespace

// ------------------------------------------------------------ LuaHandInfo

LuaHandInfo::LuaHandInfo() {
    // A frame without hands still answers a rectangle for hand 0: one that
    // lies outside any picture.
    m_hands[0].rect = vqe_rect{1, 1000000, 1, 1000000};
}

LuaHandInfo::LuaHandInfo(const algorithm_result_hand_st& record) : LuaHandInfo() {
    m_handCount = record.hand_count;
    const int hands = copiedItems(record.hand_count, kSlots);
    for (int h = 0; h < hands; ++h) {
        const HandInfo& src = record.hands[h].info;
        Hand& dst = m_hands[h];
        dst.id = src.id;
        dst.action = src.action;
        for (int i = 0; i < kKeyPoints; ++i) dst.key_points[i] = keyPointOf(src.key_points[i]);
        for (int i = 0; i < kExtensionPoints; ++i) dst.extension_points[i] = keyPointOf(src.key_points_extension[i]);
        dst.rect = vqe_rect{static_cast<float>(src.rect.left), static_cast<float>(src.rect.top),
                            static_cast<float>(src.rect.right), static_cast<float>(src.rect.bottom)};
    }
}

std::optional<LuaKeyPoint> LuaHandInfo::getHandKeyPoint(int hand, int i) const {
    const Hand* h = slot(hand);
    if (!h || i < 0 || i >= kKeyPoints) return std::nullopt;
    return h->key_points[i];
}

std::optional<LuaKeyPoint> LuaHandInfo::getHandExtensionPoints(int hand, int i) const {
    const Hand* h = slot(hand);
    if (!h || i < 0 || i >= kExtensionPoints) return std::nullopt;
    return h->extension_points[i];
}

std::optional<vqe_rect> LuaHandInfo::getHandRect(int hand) const {
    const Hand* h = slot(hand);
    if (!h) return std::nullopt;
    return h->rect;
}

// ------------------------------------------------------------ LuaSkeletonInfo

LuaSkeletonInfo::LuaSkeletonInfo(const algorithm_result_skeleton_st& record)
    // Pixels as whole numbers, truncated toward zero.
    : m_count(record.body_count), m_width(static_cast<int32_t>(record.width)),
      m_height(static_cast<int32_t>(record.height)) {
    const int bodies = copiedItems(record.body_count, kSlots);
    for (int b = 0; b < bodies; ++b) {
        const SkeletonBody& src = record.bodies[b];
        Body& dst = m_bodies[b];
        for (int i = 0; i < kKeyPoints; ++i)
            dst.key_points[i] = LuaKeyPoint{src.key_points[i].x, src.key_points[i].y, src.key_points[i].is_detect};
        dst.rect = vqe_rect{std::trunc(src.rect.left), std::trunc(src.rect.top), std::trunc(src.rect.right),
                            std::trunc(src.rect.bottom)};
        dst.id = src.id;
    }
}

std::optional<LuaKeyPoint> LuaSkeletonInfo::getSkeletonKeyPoint(int body, int i) const {
    const Body* b = slot(body);
    if (!b || i < 0 || i >= kKeyPoints) return std::nullopt;
    return b->key_points[i];
}

std::optional<vqe_rect> LuaSkeletonInfo::getSkeletonRect(int body) const {
    const Body* b = slot(body);
    if (!b) return std::nullopt;
    return b->rect;
}

// ------------------------------------------------------------ LuaAvatarDriveInfo

LuaAvatarDriveInfo::LuaAvatarDriveInfo(const algorithm_result_avatar_drive_st& record) : m_count(record.count) {
    static_assert(AvatarDriveEntry::kBeta == kCoefficients, "the expression coefficients");
    const int items = copiedItems(record.count, kSlots);
    for (int i = 0; i < items; ++i) {
        const AvatarDriveEntry& src = record.entries[i];
        std::copy(src.beta, src.beta + kCoefficients, m_items[i].coefficients);
        // The record keeps the state before the id; the view the other way round.
        m_items[i].id = src.ID;
        m_items[i].state = src.succ;
    }
}

// ------------------------------------------------------------ records' views

void* algorithm_result_hand_st::generateLuaObject() { return static_cast<BaseLuaObject*>(new LuaHandInfo(*this)); }
void* algorithm_result_skeleton_st::generateLuaObject() {
    return static_cast<BaseLuaObject*>(new LuaSkeletonInfo(*this));
}
void* algorithm_result_jointV2_st::generateLuaObject() {
    return static_cast<BaseLuaObject*>(new LuaJointInfo(*this));
}
void* algorithm_result_avatar_drive_st::generateLuaObject() {
    return static_cast<BaseLuaObject*>(new LuaAvatarDriveInfo(*this));
}
