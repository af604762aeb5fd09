#include "second_engine/AssetModule/Module/AnimationAssetBuilder.h"

#include <memory>

#include "foundation/log/VQELog.h"
#include "render_core/core/Texture.h"
#include "second_engine/AnimationModule/Component/AnimComponent.h"
#include "second_engine/AssetModule/Config/Animation/AnimationConfig.h"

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
