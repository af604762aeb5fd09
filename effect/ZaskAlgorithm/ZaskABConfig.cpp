#include "effect/ZaskAlgorithm/ZaskABConfig.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"
#include "effect/base/EffectABConfig.h"
#include "foundation/log/LELogSystem.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

std::bitset<128> maskOf(const std::vector<int>& bits) {
    std::bitset<128> mask;
    for (int bit : bits) mask.set(static_cast<size_t>(bit));
    return mask;
}

ZaskABConfig::DefaultConfig buildDefaultConfig() {
    using namespace Zask;
    // Vectors, not initializer lists: a list stored in a pair would point at
    // an array gone by the end of this statement.
    const std::vector<std::pair<int32_t, std::vector<int>>> rows = {
        {SKELETON, {11}},       {HAIR, {2}},          {MATTING, {1}},        {MATTING, {53}},
        {MUG, {21}},            {AVATAR_DRIVE, {44}}, {OBJECT_DETECT, {33}}, {CLOTHES_SEG, {42}},
        {CAR_SEG, {46}},        {FACE_PART_BEAUTY, {47}}, {SCENE_RECOGNITION, {58}}, {FACE_GAN, {54}},
        {OLD_GAN, {28}},        {TRACKING_AR, {62}},  {VIDEO_MATTING, {82}}, {BLING, {22}},
        {LAUGH_GAN, {67}},      {SKELETON_POSE_3D, {23}}, {AVATAR_3D, {74}}, {GROUND_SEG, {66}},
        {FOOT, {75}},           {BUILDING_SEG, {76}}, {BEAUTY_GAN, {79}},    {SKIN_SEG, {81}},
        {MANGA, {71}},          {INTERACTIVE_MATTING, {90}}, {SWAPPER_ME, {83}}, {SKY_SEG, {14}},
        {SKY_SEG, {55}},        {EAR_SEG, {60}},      {CLOTH_CLASS, {84}},   {SCENE_NORMAL, {73}},
        {FOOD_COMICS, {72}},    {ACTION_DETECT, {11, 18}}, {ACTION_DETECT, {11, 18, 56}},
        {ACTION_DETECT, {11, 18, 57}}, {GAZE_ESTIMATION, {20}}, {TEETH, {59}}, {NAIL, {40}},
        {YORN, {92}},           {HAND_TV, {91}},      {LICENSE_PLATE_DETECT, {19}}, {MEMOJI_MATCH, {63}},
        {HDR_NET, {50}},        {BLOCKGAN, {77}},     {JOINTS1, {6}},        {JOINTS2, {34}},
        {OIL_PAINT, {85}},      {BIG_GAN, {24}},      {FACE_PET_DETECT, {32}}, {GENDER_GAN, {31}},
        {FEMALE_GAN, {38}},     {FACE_SMOOTH_CPU, {69}}, {FACE_BEAUTIFY, {43}}, {SKIN_UNIFIED, {57}},
        {OBJECT_TRACKING, {56}},
    };
    ZaskABConfig::DefaultConfig config;
    for (const auto& row : rows) config.emplace(row.first, maskOf(row.second));
    return config;
}

bool readSwitch(const char* key) {
    bool value = false;
    return VQE::EffectABConfig::getABValue("", key, value) && value;
}

bool valueOf(const ZaskABConfig::TypeMap& map, int32_t type) {
    auto found = map.find(type);
    return found != map.end() && found->second;
}

}  // namespace

ZaskABConfig::ZaskABConfig(EffectManager* effectManager, AlgorithmManager* algorithmManager)
    : m_effectManager(effectManager), m_algorithmManager(algorithmManager) {}

const ZaskABConfig::TagMap& ZaskABConfig::getAlgorithmTags() {
    static const TagMap tags = {
        {Zask::FACE, "bALG_FACE"},
        {Zask::HAND, "bALG_HAND"},
        {Zask::FACE_FITTING, "bALG_FACE_FITTING"},
        {Zask::HEAD_SEG, "bALG_HEAD_SEG"},
        {Zask::EXPRESSION_DETECT, "bALG_EXPRESSION_DETECT"},
        {Zask::SLAM_TARN, "bALG_TARN_SLAM"},
        {ALGORITHM_ALL, "bALG_ALL"},
    };
    return tags;
}

const ZaskABConfig::DefaultConfig& ZaskABConfig::getDefaultAlgorithmConfig() {
    static const DefaultConfig config = buildDefaultConfig();
    return config;
}

void ZaskABConfig::initABConfig(int mode) {
    if (mode != 0) setTop7AlgABsEnable();
    if (!m_effectManager) {
        VQE_LOGE("initABConfig failed, algorithmManager is not initialized!");
        return;
    }
    const bool system = readSwitch("enable_new_algorithm_system");
    const bool faceHandAllow = readSwitch("enable_new_algorithm_system_face_hand_allowlist");
    const bool faceHandBlock = readSwitch("enable_new_algorithm_system_face_hand_blocklist");
    const bool expressionAllow = readSwitch("enable_new_algorithm_system_expression_detect_allowlist");
    const bool expressionBlock = readSwitch("enable_new_algorithm_system_expression_detect_blocklist");
    const bool headSegBlock = readSwitch("enable_new_algorithm_system_head_seg_blocklist");
    const bool faceFittingBlock = readSwitch("enable_new_algorithm_system_facefitting_blocklist");
    const bool slamAllow = readSwitch("enable_new_algorithm_system_tarn_slam_allowlist");
    const bool slamBlock = readSwitch("enable_new_algorithm_system_tarn_slam_blocklist");

    for (int32_t type : {static_cast<int32_t>(Zask::FACE), static_cast<int32_t>(Zask::HAND)}) {
        m_allowList[type] = faceHandAllow || system;
        m_blockList[type] = faceHandBlock;
    }
    m_allowList[Zask::FACE_FITTING] = false;
    m_blockList[Zask::FACE_FITTING] = faceFittingBlock;
    m_allowList[Zask::SLAM_TARN] = slamAllow;
    m_blockList[Zask::SLAM_TARN] = slamBlock;
    m_allowList[Zask::HEAD_SEG] = false;
    m_blockList[Zask::HEAD_SEG] = headSegBlock;
    m_allowList[Zask::EXPRESSION_DETECT] = expressionAllow;
    m_blockList[Zask::EXPRESSION_DETECT] = expressionBlock;
    for (const auto& entry : m_blockList) {
        if (entry.second) m_allowList[entry.first] = true;
    }
    m_dirty = true;
    if (mode != 0) setTop7AlgABsEnable();
}

void ZaskABConfig::setTop7AlgABsEnable() {
    for (int32_t type : {Zask::FACE, Zask::HAND, Zask::FACE_FITTING, Zask::HEAD_SEG, Zask::EXPRESSION_DETECT,
                         Zask::HAIR}) {
        m_allowList[type] = true;
        m_blockList[type] = true;
    }
    m_dirty = true;
}

bool ZaskABConfig::isZaskAlgorithmToExecute(int32_t type) {
    onUpdate();
    auto found = m_executeTable.find(type);
    if (found != m_executeTable.end()) return found->second;
    return getDefaultAlgorithmConfig().count(type) != 0;
}

bool ZaskABConfig::isActivated() {
    onUpdate();
    return true;
}

bool ZaskABConfig::isAllowListABConfigEnabled(int32_t type) const { return valueOf(m_allowList, type); }
bool ZaskABConfig::isBlockListABConfigEnabled(int32_t type) const { return valueOf(m_blockList, type); }

bool ZaskABConfig::isStickerTagEnabled(int32_t type) const {
    auto found = m_stickerTags.find(type);
    return found != m_stickerTags.end() && found->second == 1;
}

bool ZaskABConfig::isStickerTagDisabled(int32_t type) const {
    auto found = m_stickerTags.find(type);
    return found != m_stickerTags.end() && found->second == -1;
}

bool ZaskABConfig::isAnyABEnabled() const {
    for (const auto& entry : m_allowList)
        if (entry.second) return true;
    for (const auto& entry : m_blockList)
        if (entry.second) return true;
    return false;
}

void ZaskABConfig::setZaskConfigAlgorithmTypes(const TypeMap& types) {
    m_configTypes = types;
    m_dirty = true;
}

void ZaskABConfig::setStickerAlgorithmTags(const StatusMap& tags) {
    m_stickerTags = tags;
    m_dirty = true;
}

std::vector<int32_t> ZaskABConfig::getDependFrontAlgorithms(int32_t type) {
    std::vector<int32_t> out;
    std::vector<int32_t> path{type};
    collectDependencies(type, out, path);
    return out;
}

void ZaskABConfig::collectDependencies(int32_t type, std::vector<int32_t>& out, std::vector<int32_t>& path) {
    if (!m_algorithmManager) return;
    ZaskAdapterBase* adapter = m_algorithmManager->getAdapter(type);
    if (!adapter) return;
    for (Zask::AlgorithmType dependency : adapter->getDependencies()) {
        // A dependency that leads back onto the walk would never end it.
        if (std::find(path.begin(), path.end(), dependency) != path.end()) continue;
        path.push_back(dependency);
        collectDependencies(dependency, out, path);
        path.pop_back();
        out.push_back(dependency);
    }
}

void ZaskABConfig::onUpdate() {
    if (!m_dirty) return;
    TypeMap result;
    for (const auto& entry : m_allowList) {
        if (!entry.second) continue;
        const int32_t type = entry.first;
        if (valueOf(m_blockList, type)) {
            result[type] = !isStickerTagDisabled(type);
        } else {
            result[type] = isStickerTagEnabled(type);
        }
    }
    for (const auto& entry : m_configTypes) result[entry.first] = entry.second;
    std::vector<int32_t> enabled;
    for (const auto& entry : result)
        if (entry.second) enabled.push_back(entry.first);
    for (int32_t type : enabled) {
        for (int32_t dependency : getDependFrontAlgorithms(type)) result[dependency] = true;
    }
    // Every graph algorithm reads the blitted frame.
    if (!enabled.empty()) result[ALGORITHM_VIDEO_BLIT] = true;
    if (isStickerTagDisabled(ALGORITHM_ALL)) result.clear();
    m_executeTable = result;
    m_dirty = false;
    for (const auto& entry : m_executeTable) {
        LE_LOGT(LustrinEngine::LE_LOG_VERBOSE, LustrinEngine::LE_ALGORITHM_TAG,
                "ZaskABConfig algorithm type: %d AB status is %s", entry.first,
                entry.second ? "enable" : "disabled");
    }
}

}  // namespace VQE
