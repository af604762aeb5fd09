#include "second_engine/AssetModule/Module/AnimationAssetBuilder.h"

#include <cmath>
#include <memory>

#include "foundation/log/VQELog.h"
#include "render_core/core/Texture.h"
#include "second_engine/AnimationModule/Component/AnimComponent.h"
#include "second_engine/AnimationModule/Component/SkeletalAnimation.h"
#include "second_engine/AssetModule/Config/Animation/AnimationConfig.h"
#include "second_engine/AssetModule/Module/AModel.h"

namespace QuorEngine {

namespace {
// A controller with its parameters and sprite sheet; named automatically.
MaterialController* buildController(const MaterialControllerConfig& config,
                                    std::unordered_map<std::string, VRC::Resource*>& resources) {
    auto* controller = new MaterialController(nullptr, config.m_lineType, config.m_wrapType,
                                              float(config.m_duration), "");
    for (const auto& field : config.m_paramFields) {
        MaterialController::ParamInfo info;
        info.srcRatio = float(config.m_srcRatio);
        info.dstRatio = float(config.m_dstRatio);
        info.uniformName = field->m_paramName;
        info.dataType = field->m_dataType;
        info.setBaseValue(field->m_values);
        controller->addControllerInfo(info);
    }
    const auto* uv = dynamic_cast<const UVParamArrayConfig*>(config.m_paramArray.get());
    if (uv && uv->m_arrayType == 1) {
        MaterialController::ParamArray array;
        array.rowCount = uv->m_rowNum;
        array.columnCount = uv->m_colNum;
        array.frameCount = uv->m_frameCount;
        array.textureCount = uv->m_textureCount;
        array.uniformName = uv->m_paramName;
        for (const std::string& name : uv->m_textureNames)
            array.textures.emplace_back(dynamic_cast<VRC::Texture*>(resources[name]));
        controller->setControllerParamArray(array);
        controller->generateParamArray();
    }
    return controller;
}
}  // namespace

uint32_t AnimationAssetBuilder::toFrameNumber(double value) {
    if (!std::isfinite(value) || value <= 0.0) return 0;
    if (value >= 4294967295.0) return UINT32_MAX;
    return uint32_t(value);
}

bool AnimationAssetBuilder::convert() {
    FSkeleton* skeleton = m_component ? m_component->getSkeletonMaster() : nullptr;
    if (!m_engine || !m_animation || !skeleton) {
        VQE_LOGD("AnimationAssetBuilder::convert asset error!");
        return false;
    }
    ActorAnimationChannel* channel = m_component->getAnimationChannel<ActorAnimationChannel>();
    for (const YM::AAnimationElement& clip : m_animation->clips) {
        auto* animation = new FAnimation(clip.name);
        animation->m_skeletonName = skeleton->m_name;
        animation->m_boneCount = uint16_t(skeleton->getBoneCount());
        animation->m_fps = toFrameNumber(clip.ticksPerSecond);
        animation->m_frameCount = toFrameNumber(clip.duration);
        for (const YM::ANodeAnim& node : clip.channels) {
            const int id = skeleton->getBoneIdByName(node.nodeName);
            if (id < 0) continue;
            const auto bone = uint16_t(id);
            skeleton->getBone(bone)->m_animated = true;
            for (const YM::AVectorKey& k : node.positionKeys)
                animation->getAnimationKeyFrameByTime(float(k.time))
                    ->setKeyFramePosition(bone, VRC::Vec3(k.value[0], k.value[1], k.value[2]));
            // The archive stores x, y, z, w; the engine's quaternion starts with w.
            for (const YM::AQuatKey& k : node.rotationKeys)
                animation->getAnimationKeyFrameByTime(float(k.time))
                    ->setKeyFrameRotation(bone, VRC::Quat(k.value[3], k.value[0], k.value[1], k.value[2]));
            for (const YM::AVectorKey& k : node.scalingKeys)
                animation->getAnimationKeyFrameByTime(float(k.time))
                    ->setKeyFrameScale(bone, VRC::Vec3(k.value[0], k.value[1], k.value[2]));
        }
        animation->generateKeyFrames(skeleton);
        channel->getAnimationSystem()->addAnimation(animation);
        channel->addAnimationName(clip.name);
    }
    return true;
}

bool AnimationAssetBuilder::convert(VRC::RenderEngine* engine, AnimComponent* component, AnimationStoreConfig* store,
                                    std::unordered_map<std::string, VRC::Resource*>& resources) {
    if (!engine || !component || !store) {
        VQE_LOGD("AnimationAssetBuilder::convert cfg error!");
        return false;
    }
    MaterialAnimationChannel* channel = component->getAnimationChannel<MaterialAnimationChannel>();
    channel->m_name = store->m_name;
    for (const auto& config : store->m_animations) {
        auto animation = std::make_unique<MAnimation>(config->m_name, config->m_duration, config->m_infos.size());
        for (const auto& info : config->m_infos)
            animation->addController(float(info->m_beginTime), buildController(*info->m_materialController, resources));
        channel->m_animations[config->m_name] = std::move(animation);
    }
    return true;
}

}  // namespace QuorEngine
