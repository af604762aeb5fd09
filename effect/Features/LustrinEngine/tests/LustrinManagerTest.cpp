// The engine manager's own bookkeeping, without a graphics context.
#include <gtest/gtest.h>

#include "effect/Features/LustrinEngine/Base/Manager/LTGLustrinManager.h"
#include "foundation/Message/MessageCenter.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerSetter.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Viewer.h"

namespace LustrinEngine {
namespace {


TEST(LustrinManager, ConstructionMakesALiveInstanceWithDefaults) {
    LustrinManager manager(nullptr, nullptr, 64, 32, false, "test", 1.0f, false, nullptr);
    ASSERT_NE(manager.getQuorer(), nullptr);
    EXPECT_TRUE(QuorerManager::instance()->isQuorerExist(static_cast<LustrinInterface*>(&manager)));
    EXPECT_EQ(manager.getQuorer()->getViewerCount(), 1u);
    EXPECT_EQ(manager.getViewer()->getName(), "test");
    EXPECT_EQ(manager.getQuorer()->m_rendererDeviceOptions & 1, 1);
    const std::unordered_map<int, int> orders{{2, 10000}, {0, 20000}, {4, 25000}, {3, 30000}, {1, 50000}};
    EXPECT_EQ(manager.getDefaultEffectOrders(), orders);
    EXPECT_EQ(manager.getVersion(), "10.57.0");
    EXPECT_EQ(manager.getMaxVertexShaderStorageBlocks(), 0);
    // Outside API-message mode there is no centre.
    EXPECT_FALSE(manager.getMessageCenter());
    manager.release();
    EXPECT_EQ(manager.getQuorer(), nullptr);
    EXPECT_FALSE(QuorerManager::instance()->isQuorerExist(static_cast<LustrinInterface*>(&manager)));
}

TEST(LustrinManager, InitReadsTheConfigBits) {
    LustrinManager manager(nullptr, nullptr, 64, 32, false, "test", 1.0f, false, nullptr);
    EXPECT_EQ(manager.init("", "", 0x9), 0);
    EXPECT_TRUE(manager.getQuorer()->getUseInternalRenderContex());
    EXPECT_TRUE(manager.getQuorer()->getIsRenderContexImmutable());
    EXPECT_TRUE(static_cast<bool>(manager.getQuorer()->m_scriptBindCallback));
    EXPECT_TRUE(manager.getQuorer()->isInited());
}

void* g_bound[4];
int g_order = 0;
int g_seen[4];
void bindMakeup(void* s) { g_bound[0] = s, g_seen[0] = g_order++; }
void bindGan(void* s) { g_bound[3] = s, g_seen[3] = g_order++; }

TEST(LustrinManager, ScriptBindersRunInSlotOrderAndEmptySlotsAreSkipped) {
    LustrinManager::setScriptBinder(LustrinManager::kFaceGanBinder, &bindGan);
    LustrinManager::setScriptBinder(LustrinManager::kMakeupBinder, &bindMakeup);
    LustrinManager manager(nullptr, nullptr, 64, 32, false, "test", 1.0f, false, nullptr);
    manager.init("", "", 0);
    int state = 0;
    manager.getQuorer()->m_scriptBindCallback(&state);
    EXPECT_EQ(g_bound[0], &state);
    EXPECT_EQ(g_bound[3], &state);
    EXPECT_LT(g_seen[0], g_seen[3]);
    LustrinManager::setScriptBinder(LustrinManager::kFaceGanBinder, nullptr);
    LustrinManager::setScriptBinder(LustrinManager::kMakeupBinder, nullptr);
}

TEST(LustrinManager, SameSizeResizeLeavesTheViewer) {
    LustrinManager manager(nullptr, nullptr, 64, 32, false, "test", 1.0f, false, nullptr);
    manager.onResize(64, 32);
    EXPECT_EQ(manager.getViewer()->getWidth(), 64u);
    manager.onResize(128, 32);
    EXPECT_EQ(manager.getViewer()->getWidth(), 128u);
    EXPECT_EQ(manager.getWidth(), 128u);
}

TEST(LustrinManager, TimeStepsStartAtZeroAndNeverGoBack) {
    LustrinManager manager(nullptr, nullptr, 64, 32, false, "test", 1.0f, false, nullptr);
    manager.init("", "", 0);
    // No texture: nothing rendered, but the clock still advances.
    EXPECT_EQ(manager.processTexture(DeviceTexture(), DeviceTexture(), 5.0), 1);
    EXPECT_EQ(manager.getLastTimeStep(), 0.0);
    manager.processTexture(DeviceTexture(), DeviceTexture(), 5.5);
    EXPECT_DOUBLE_EQ(manager.getLastTimeStep(), 0.5);
    manager.processTexture(DeviceTexture(), DeviceTexture(), 4.0);
    EXPECT_EQ(manager.getLastTimeStep(), 0.0);
}

TEST(LustrinManager, SwitchesReachTheEngineInstance) {
    LustrinManager manager(nullptr, nullptr, 64, 32, false, "test", 1.0f, false, nullptr);
    Quorer* q = manager.getQuorer();
    manager.setMemoryManagerEnabled(true);
    manager.setRTShareEnabled(true);
    manager.setMultiRendererDeviceEnabled(true);
    manager.setRenderObjectListSeparationEnabled(true);
    manager.setRenderChainReconstructionEnabled(true);
    manager.setGLES31AndroidEnabled(true);
    manager.setUnifiedShaderEnabled(true);
    manager.setRefactCalibrateEnable(true);
    EXPECT_TRUE(q->m_memoryManagerEnabled);
    EXPECT_TRUE(q->m_renderTargetSharingEnabled);
    EXPECT_TRUE(q->isMultiRendererDevice());
    EXPECT_TRUE(q->m_renderObjectListSeparationEnabled);
    EXPECT_TRUE(q->m_renderChainReconstructionEnabled);
    EXPECT_TRUE(q->m_gles31AndroidEnabled);
    EXPECT_TRUE(q->isUnifiedShader());
    EXPECT_TRUE(q->isRefactCalibrateEnable());
}

TEST(LustrinManager, UnloadThenLoadLeavesAnEmptyViewer) {
    LustrinManager manager(nullptr, nullptr, 64, 32, false, "test", 1.0f, false, nullptr);
    manager.init("", "", 0);
    manager.onUnload();
    manager.onLoad();
    EXPECT_TRUE(manager.getViewer()->getScenes().empty());
    EXPECT_TRUE(manager.getViewer()->getRednerScenes().empty());
    EXPECT_EQ(manager.getWrappedTextureCount(), 0u);
    EXPECT_FALSE(manager.hasEffect(LUSTRINEF_EFFECT_STICKER));
}

}  // namespace
}  // namespace LustrinEngine

namespace LustrinEngine {
namespace {

TEST(LustrinManagerChain, LoadedGroupsFillTheRenderListInOrderAndUnloadEmptiesIt) {
    LustrinManager manager(nullptr, nullptr, 64, 32, false, "test", 1.0f, false, nullptr);
    manager.init("", "", 0);
    QuorerSetter current(manager.getQuorer());
    SharePtr<Scene> a(new Scene()), b(new Scene());
    EffectInfo sticker;
    sticker.type = LUSTRINEF_EFFECT_STICKER;
    sticker.sceneGroups.resize(1);
    sticker.sceneGroups[0].order = 20000;
    sticker.sceneGroups[0].scenes.resize(1);
    sticker.sceneGroups[0].scenes[0].scene = a;
    EffectInfo filter = sticker;
    filter.type = LUSTRINEF_EFFECT_FILTER;
    filter.sceneGroups[0].order = 10000;
    filter.sceneGroups[0].scenes[0].scene = b;
    manager.setLoadedEffect(sticker);
    manager.setLoadedEffect(filter);
    EXPECT_TRUE(manager.hasEffect(LUSTRINEF_EFFECT_FILTER));
    manager.processTexture(DeviceTexture(), DeviceTexture(), 0.0);
    ASSERT_EQ(manager.getViewer()->getRednerScenes().size(), 2u);
    EXPECT_EQ(manager.getViewer()->getRednerScenes()[0].get(), b.get()) << "lower order first";
    EXPECT_EQ(manager.getViewer()->getRednerScenes()[1].get(), a.get());
    EXPECT_EQ(manager.getRenderChain().steps[1].inputRTs, std::vector<int>{manager.getRenderChain().steps[0].outputRT});
    manager.onUnload();
    EXPECT_TRUE(manager.getViewer()->getRednerScenes().empty());
    EXPECT_FALSE(manager.hasEffect(LUSTRINEF_EFFECT_FILTER));
}

}  // namespace
}  // namespace LustrinEngine
