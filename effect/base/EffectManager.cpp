#include "effect/base/EffectManager.h"

#include "effect/Features/MusicVideo/VQEMVController.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/asyn_api/AsynMsgChannel.h"
#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/EffectABConfig.h"
#include "effect/base/EffectConfigParseUtil.h"
#include "effect/base/AlgorithmSteering.h"
#include "effect/base/EffectManagerExtras.h"
#include "effect/base/EffectProcessor.h"
#include "effect/base/RenderManager.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "effect/Mosa/Cap/AssetSystem.h"
#include "effect/Mosa/Cap/ImageAlgorithmCap.h"
#include "effect/Mosa/Cap/ResourceCap.h"
#include "effect/Mosa/Cap/TextCap.h"
#include "effect/base/RenderUtils.h"
#include "effect/effect_framework/protocol/VQEFilter.h"
#include "render_core/core/Texture.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/VQEContext.h"
#include "effect/base/VQEEffect.h"
#include "effect/base/VQEFeatureFactory.h"
#include "effect/effect_framework/event/IEventConsumer.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "foundation/Performance/StatisticsFrameCost.h"
#include "effect/EventTranslate/ActionDetectTranslator.h"
#include "effect/Mosa/Cap/DeviceInfoCap.h"
#include "effect/EventTranslate/ExpressDetectTranslator.h"
#include "effect/EventTranslate/FaceDetectTranslator.h"
#include "effect/EventTranslate/FacePetDetectTranslator.h"
#include "effect/EventTranslate/HandGestureTranslator.h"
#include "effect/EventTranslate/Timer.h"
#include "effect/EventTranslate/TouchTranslator.h"
#include "effect/ZaskAlgorithm/ActionDetect/ZaskActionDetectAdapter.h"
#include "effect/ZaskAlgorithm/AvatarDrive/ZaskAvatarDriveAdapter.h"
#include "effect/ZaskAlgorithm/Bling/ZaskBlingAdapter.h"
#include "effect/ZaskAlgorithm/BuildingSeg/ZaskBuildingSegAdapter.h"
#include "effect/ZaskAlgorithm/ClothesSeg/ZaskClothesSegAdapter.h"
#include "effect/ZaskAlgorithm/FaceGan/ZaskFaceGanAdapter.h"
#include "effect/ZaskAlgorithm/FacePartBeauty/ZaskFacePartBeautyAdapter.h"
#include "effect/ZaskAlgorithm/FacePetDetect/ZaskFacePetDetectAdapter.h"
#include "effect/ZaskAlgorithm/GroundSeg/ZaskGroundSegAdapter.h"
#include "effect/ZaskAlgorithm/HeadSeg/ZaskHeadSegAdapter.h"
#include "effect/ZaskAlgorithm/LaughGan/ZaskLaughGanAdapter.h"
#include "effect/ZaskAlgorithm/Manga/ZaskMangaAdapter.h"
#include "effect/ZaskAlgorithm/MemojiMatch/ZaskMemojiMatchAdapter.h"
#include "effect/ZaskAlgorithm/Mug/ZaskMugAdapter.h"
#include "effect/ZaskAlgorithm/Nail/ZaskNailAdapter.h"
#include "effect/ZaskAlgorithm/ObjectDetect/ZaskObjectDetectAdapter.h"
#include "effect/ZaskAlgorithm/SceneRecognition/ZaskSceneRecognitionAdapter.h"
#include "effect/ZaskAlgorithm/TarnSlam/ZaskTarnSlamAdapter.h"
#include "effect/ZaskAlgorithm/Teeth/ZaskTeethAdapter.h"
#include "effect/ZaskAlgorithm/TrackingAr/ZaskTrackingArAdapter.h"
#include "effect/ZaskAlgorithm/Matting/ZaskMattingAdapter.h"
#include "effect/ZaskAlgorithm/SceneNormal/ZaskSceneNormalAdapter.h"
#include "effect/ZaskAlgorithm/SkySeg/ZaskSkySegAdapter.h"
#include "effect/ZaskAlgorithm/VideoMatting/ZaskVideoMattingAdapter.h"
#include "effect/ZaskAlgorithm/HairColor/ZaskHairColorAdapter.h"
#include "effect/ZaskAlgorithm/HdrNet/ZaskHdrNetAdapter.h"
#include "effect/ZaskAlgorithm/ExpressionDetect/ZaskExpressionDetectAdapter.h"
#include "effect/ZaskAlgorithm/Face/ZaskFaceAdapter.h"
#include "effect/ZaskAlgorithm/FaceFitting/ZaskFaceFittingAdapter.h"
#include "effect/ZaskAlgorithm/Joints1/ZaskJoints1Adapter.h"
#include "effect/ZaskAlgorithm/Joints2/ZaskJoints2Adapter.h"
#include "effect/ZaskAlgorithm/Skeleton/ZaskSkeletonAdapter.h"
#include "effect/ZaskAlgorithm/GazeEstimation/ZaskGazeEstimationAdapter.h"
#include "effect/ZaskAlgorithm/Hand/ZaskHandAdapter.h"
#include "effect/effect_framework/action/ActionManager.h"
#include "effect/effect_framework/action/DetectActionSystem.h"
#include "effect/base/LustrinBridgeHost.h"
#include "effect/base/LustrinEffectManager.h"
#include "foundation/log/LELogSystem.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/TimeUtil.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/TextureManager.h"
#include "render_core/util/message/MessageCenter.h"
#include "render_core/util/string/StringUtil.h"

namespace VQE {

namespace {
VqeRequirement minus(VqeRequirement r, const VqeRequirement& forbidden) {
    r.algorithmReq &= ~forbidden.algorithmReq;
    r.algorithmParam &= ~forbidden.algorithmParam;
    return r;
}
constexpr int kMaxEventsPerFrame = 10000;
constexpr const char* kEventSystemName = "VqeEventSystem";
}  // namespace

// Only a value the app configured changes these process-wide switches.
void EffectManager::applyProcessABSwitches() {
    bool on = false;
    if (EffectABConfig::getConfiguredABValue("", "enable_console_logging", on)) {
        VQEBasic::VQELog::GetSingleton()->setConsoleOutput(on);
        // The scene-engine family's log writes to the same console; its lines
        // still reach the app's callbacks through the file-log bridge.
        LustrinEngine::LELogSystem::instance()->SetPrintFunc(
            on ? LustrinEngine::LELogSystem::PrintFunc(&LustrinEngine::LELogSystem::DefaultPrint)
               : LustrinEngine::LELogSystem::PrintFunc([](const char*, bool) {}));
        VQE_LOG(8, "EffectManager: console logging %s by the A/B switch", on ? "on" : "off");
    }
    if (EffectABConfig::getConfiguredABValue("", "enable_create_texture_fail_fallback", on))
        VRC::TextureManager::s_enable_create_texture_fail_fallback = on;
}

EffectManager::EffectManager() {
    applyProcessABSwitches();
    VQE_LOG(8, "%s: new EffectManager >> start.", "EffectManager");
    if (VQEContext* ctx = getContext()) ctx->registerManagerAs<EffectManager>(kEffectManagerCap, this);
    m_channel.reset(new AsynMsgChannel(this, AsynMsgChannel::kQueueCapacity));
    m_extras.reset(new FrameExtras());
    m_steering.reset(new AlgorithmSteering());
    // Effects with first-version background music play it through the
    // action-driven manager unless the embedding code installs another.
    m_audioManagerFactory = makeActionAudioManager;
    for (auto& slot : m_detectSlots) slot.reset(new DetectSlot());
    std::memset(&m_remark, 0, sizeof(m_remark));
    VQE_LOG(8, "%s: new EffectManager >> finish base setting.", "EffectManager");
    m_eventSystem.reset(new VQS::VqeEventSystem());
    if (VQEContext* ctx = getContext()) ctx->registerSystemAs(kEventSystemName, m_eventSystem.get());
    // The manager produces events itself (the adapters post through it) and
    // serves its scripts' subscriptions.
    LuaEventBase::InitEventSystem(m_eventSystem.get());
    VQE_LOG(8, "%s: new EffectManager >> finish init event system.", "EffectManager");
    attachEventConsumers();
    VQE_LOG(8, "%s: new EffectManager >> finish feature event setting.", "EffectManager");
    setUpDetection();
    VQE_LOG(8, "%s: new EffectManager >> finish.", "EffectManager");
}

void EffectManager::attachEventConsumers() {
    // The per-frame objects of the bus, attached (and updated) in this order.
    m_consumers.emplace_back(new VQS::Timer());
    m_consumers.emplace_back(new VQS::FaceDetectTranslator());
    m_consumers.emplace_back(new VQS::TouchTranslator());
    m_consumers.emplace_back(new VQS::ExpressDetectTranslator());
    m_consumers.emplace_back(new VQS::HandGestureTranslator());
    m_consumers.emplace_back(new VQS::ActionDetectTranslator());
    m_consumers.emplace_back(new VQS::FacePetDetectTranslator());
    for (auto& consumer : m_consumers) {
        consumer->InitEventSystem(m_eventSystem.get());
        consumer->setDisplayMetirc(m_displayWidth, m_displayHeight);
    }
}

EffectManager::~EffectManager() {
    // The stage thread uses the render manager and the algorithm side: it
    // ends (after its queued frames) before either goes.
    deletePipelineProcessor();
    flushStickerStatistics();
    // The music-video controller drives the effect and its render targets.
    delete m_mvController;
    m_mvController = nullptr;
    preDestruct();
    {
        std::lock_guard<std::mutex> lock(m_detectBufferMutex);
        m_detectCurrent.reset();
        m_detectPrevious.reset();
    }
    m_algorithmSystem.reset();
    m_extras->algorithmUtils.reset();
    // Effects (with their features) go first, then the built-in and ghost
    // features the instance owns, while the render manager's engine still
    // takes their render targets back; the render manager goes last.
    if (m_renderManager) m_renderManager->releaseEffect();
    releaseFeatureTable();
    if (m_renderManager) {
        if (VQEContext* ctx = getContext()) ctx->removeManager(kRenderManagerCap);
        m_renderManager.reset();
    }
    for (auto& consumer : m_consumers) consumer->InitEventSystem(nullptr);
    m_consumers.clear();
    // The request channel may still refer to features through the table: drop it first.
    m_channel.reset();
    if (VQEContext* ctx = getContext()) {
        ctx->removeSystem(kEventSystemName);
        ctx->removeManager(kEffectManagerCap);
    }
    // The bus goes before the bases that would withdraw from it.
    LuaEventBase::InitEventSystem(nullptr);
    m_eventSystem.reset();
}

int EffectManager::notInitialised(const char* what) const {
    VQE_LOG(4, "EffectManager: Error!!!, no %s!", what);
    return kEffectNotInitialised;
}

// ---------------------------------------------------------------- lifecycle

void EffectManager::initABConfigValue() {
    applyProcessABSwitches();
    const std::string& c = m_abClientId;
    const std::string g;
    EffectABConfig::getABValue(c, "enable_lustrin_rt_share", m_ab.lustrinRTShare);
    EffectABConfig::getABValue(c, "enable_generaleffect_rtreuse", m_ab.generalEffectRTReuse);
    EffectABConfig::getABValue(c, "enable_gles30_fence", m_ab.gles30Fence);
    EffectABConfig::getABValue(c, "enable_gl_crash_fix", m_ab.glCrashFix);
    EffectABConfig::getABValue(c, "enable_feature_rt_reuse", m_ab.featureRTReuse);
    EffectABConfig::getABValue(c, "enable_lustrin_gles31_android", m_ab.lustrinGles31);
    EffectABConfig::getABValue(c, "enable_lustrin_async_load", m_ab.lustrinAsyncLoad);
    EffectABConfig::getABValue(c, "pesm_switch_render", m_ab.pesmRender);
    EffectABConfig::getABValue(c, "pesm_switch_feature", m_ab.pesmFeature);
    EffectABConfig::getABValue(c, "pesm_switch_terminal_feature", m_ab.pesmTerminalFeature);
    EffectABConfig::getABValue(c, "pesm_switch_algorithm", m_ab.pesmAlgorithm);
    EffectABConfig::getABValue(c, "pesm_switch_frame_tools", m_ab.pesmFrameTools);
    EffectABConfig::getABValue(c, "enable_feature_ge_pool", m_ab.featureGEPool);
    EffectABConfig::getABValue(c, "enable_rt_mem_report", m_ab.rtMemReportMode);
    EffectABConfig::getABValue(c, "enable_faceMakeup_using_new_engine", m_ab.faceMakeupNewEngine);
    EffectABConfig::getABValue(c, "enable_render_chain_reconstruction", m_ab.renderChainReconstruction);
    EffectABConfig::getABValue(c, "enable_multi_renderer_device", m_ab.multiRendererDevice);
    EffectABConfig::getABValue(c, "enable_unified_shading_language", m_ab.unifiedShadingLanguage);
    EffectABConfig::getABValue(c, "enable_renderobjectlist_separation", m_ab.renderObjectListSeparation);
    EffectABConfig::getABValue(g, "enable_flipPatch_cube_3d_support", m_ab.flipPatchCube3D);
    EffectABConfig::getABValue(c, "effect_working_color_space_linear", m_ab.workingColorSpaceLinear);
    EffectABConfig::getABValue(g, "enable_new_metal_backend", m_ab.newMetalBackend);
    EffectABConfig::getABValue(g, "enable_lustrin_makeup_fetch", m_ab.lustrinMakeupFetch);
    EffectABConfig::getABValue(c, "enable_refact_calibrate", m_ab.refactCalibrate);
    EffectABConfig::getABValue(c, "enable_trevix_report", m_ab.trevixReport);
    EffectABConfig::getABValue(g, "enable_horizontal_algorithm_refact", m_ab.horizontalAlgorithmRefact);
}

int EffectManager::init(void* userData, ResourceFinderFunc finder, const char* deviceName,
                        ResourceReleaserFunc releaser) {
    m_initTrace.clear();
    VQE_LOG(8, "EffectManager::init...");
    // release() detaches the bus objects; an instance initialised again gets them back.
    if (m_consumers.empty()) {
        std::lock_guard<std::recursive_mutex> lock(m_processMutex);
        attachEventConsumers();
    }
    initABConfigValue();
    m_initTrace.push_back("ab_config");
    if (ResourceCap* resources = resourceCap()) resources->init(userData, finder, releaser);
    m_deviceName = deviceName ? deviceName : "";
    m_initTrace.push_back("resource");
    if (ImageAlgorithmCap* images = imageAlgorithmCap()) {
        // Still images run on an algorithm system of their own, of the same kind as the live one.
        images->attachEffectManager(this);
        if (!images->hasAlgorithmSystemFactory()) images->setAlgorithmSystemFactory(m_algorithmFactory);
        images->init(m_deviceName, m_eventSystem.get());
    }
    if (VQEContext* ctx = getContext()) {
        if (auto* device = dynamic_cast<DeviceInfoCap*>(ctx->getCapAs<DeviceInfoCapInterface>(kDeviceInfoCap)))
            device->setDeviceName(m_deviceName);
    }
    // A new init replaces the algorithm side of an earlier one.
    m_algorithmSystem.reset();
    if (m_algorithmFactory) m_algorithmSystem = m_algorithmFactory();
    if (m_algorithmSystem) {
        m_algorithmSystem->setDisplayMetric(m_displayWidth, m_displayHeight);
        m_initTrace.push_back("algorithm_system");
        const int ret = m_algorithmSystem->init(resourceFinder().get(), m_deviceName, m_eventSystem.get());
        if (ret != 0) {
            VQE_LOG(6, "EffectManager::init algorithm system failed, ret = %d", ret);
            m_initTrace.push_back("algorithm_system_failed");
            return ret;
        }
        m_initTrace.push_back("algorithm_system_init");
        // The graph half of the algorithm side runs through the algorithm
        // manager; without a scene engine it stays inactive.
        if (!m_algorithmManager) {
            registerZaskFaceAdapter();
            registerZaskHandAdapter();
            registerZaskExpressionDetectAdapter();
            registerZaskGazeEstimationAdapter();
            registerZaskFaceFittingAdapter();
            registerZaskSkeletonAdapter();
            registerZaskJoints1Adapter();
            registerZaskJoints2Adapter();
            registerZaskBlingAdapter();
            registerZaskActionDetectAdapter();
            registerZaskAvatarDriveAdapter();
            registerZaskClothesSegAdapter();
            registerZaskFacePetDetectAdapter();
            registerZaskHairColorAdapter();
            registerZaskFaceGanAdapter();
            registerZaskFacePartBeautyAdapter();
            registerZaskHdrNetAdapter();
            registerZaskBuildingSegAdapter();
            registerZaskGroundSegAdapter();
            registerZaskHeadSegAdapter();
            registerZaskMattingAdapter();
            registerZaskVideoMattingAdapter();
            registerZaskSkySegAdapter();
            registerZaskSceneNormalAdapter();
            registerZaskMugAdapter();
            registerZaskNailAdapter();
            registerZaskObjectDetectAdapter();
            registerZaskSceneRecognitionAdapter();
            registerZaskTeethAdapter();
            registerZaskTrackingArAdapter();
            registerZaskTarnSlamAdapter();
            registerZaskLaughGanAdapter();
            registerZaskMangaAdapter();
            registerZaskMemojiMatchAdapter();
            m_algorithmManager = std::make_unique<AlgorithmManager>(this);
            AlgorithmManager::InitConfig config;
            config.resourceFinder = resourceFinder().get();
            config.cacheDir = "./";
            m_algorithmManager->init(config);
            m_algorithmManager->initABConfig(0);
        }
        m_algorithmManager->setDisplayMetric(m_displayWidth, m_displayHeight);
        m_algorithmSystem->setGraphManager(m_algorithmManager.get());
        attachDetection();
    }
    AssetSystem* assets = getContext() ? getContext()->getSystemAs<AssetSystem>(kAssetSystemCap) : nullptr;
    const int assetResult = assets ? assets->init() : AssetSystem::kInitFailed;
    if (assetResult != 0) {
        VQE_LOG(6, "EffectManager::init asset system failed");
        m_initTrace.push_back("asset_system_failed");
        return assetResult;
    }
    m_initTrace.push_back("asset_system");
    if (!m_detectActionSystem) m_detectActionSystem = std::make_unique<DetectActionSystem>();
    if (!m_actionManager) {
        m_actionManager = std::make_unique<ActionManager>();
        m_effectContext.attachActionManager(m_actionManager.get());
    }
    // A new init replaces the render manager of an earlier one.
    if (m_renderManager) {
        m_renderManager->release();
        if (VQEContext* ctx = getContext()) ctx->removeManager(kRenderManagerCap);
    }
    m_renderManager.reset(new RenderManager());
    if (VQEContext* ctx = getContext()) ctx->registerManagerAs(kRenderManagerCap, m_renderManager.get());
    m_renderManager->attachContext(&m_effectContext);
    m_initTrace.push_back("render_manager");
    const int ret = m_renderManager->init(this, static_cast<VRC::RenderApi>(m_renderApi));
    m_renderManager->setEffectListener(this);
    m_initTrace.push_back("render_manager_init");
    m_actionManager->start();
    return ret;
}

int EffectManager::init(void* userData, ResourceFinderFunc finder, const std::string& deviceName,
                        ResourceReleaserFunc releaser) {
    return init(userData, finder, deviceName.c_str(), releaser);
}

VQEAssetLoaderInterface* EffectManager::getAssetSystem() {
    VQEContext* ctx = getContext();
    AssetSystem* system = ctx ? ctx->getSystemAs<AssetSystem>(kAssetSystemCap) : nullptr;
    return system ? system->getAssetLoader() : nullptr;
}

ResourceCap* EffectManager::resourceCap() const {
    VQEContext* ctx = getContext();
    return ctx ? ctx->getCapAs<ResourceCap>(kResourceCap) : nullptr;
}

ImageAlgorithmCap* EffectManager::imageAlgorithmCap() const {
    VQEContext* ctx = getContext();
    return ctx ? ctx->getCapAs<ImageAlgorithmCap>(kImageAlgorithmCap) : nullptr;
}

TextCap* EffectManager::textCap() const {
    VQEContext* ctx = getContext();
    return ctx ? ctx->getCapAs<TextCap>(kTextCap) : nullptr;
}

std::shared_ptr<ResourceFinder> EffectManager::resourceFinder() const {
    ResourceCap* resources = resourceCap();
    return resources ? resources->getResourceFinder() : nullptr;
}

int EffectManager::release() {
    // The render manager's parts run outside the process mutex: the render
    // manager takes its chain lock, and a frame that builds its chain holds
    // that lock while it reports the switch back here (onSwitchEnd takes the
    // process mutex), so the order is always chain lock, then process mutex.
    // The render manager itself stays until the instance goes or init replaces it.
    RenderManager* render = nullptr;
    {
        // The stage thread works with the algorithm side: it goes first.
        deletePipelineProcessor();
        std::lock_guard<std::recursive_mutex> lock(m_processMutex);
        if (m_flag != 111) VQE_LOG(7, "EffectManager::release m_flag!=111 =%d", m_flag);
        detachDetection();
        if (m_algorithmSystem) {
            m_algorithmSystem->destroyAlgorithm();
            m_algorithmSystem.reset();
        }
        m_extras->algorithmUtils.reset();
        m_extras->convertedSource = nullptr;
        m_extras->algorithmUtilsEngine = nullptr;
        render = m_renderManager.get();
    }
    if (render) {
        render->release();
        if (VQEContext* ctx = getContext()) ctx->removeManager(kRenderManagerCap);
    }
    if (ResourceCap* resources = resourceCap()) resources->release();
    if (ImageAlgorithmCap* images = imageAlgorithmCap()) images->release();
    // Forgetting the instance's own features takes the chain lock as well.
    releaseFeatureTable();
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    for (auto& consumer : m_consumers) consumer->InitEventSystem(nullptr);
    m_consumers.clear();
    flushStickerStatistics();
    // Background music of the effect stops with the instance.
    checkBgmAndStart(nullptr);
    if (m_flag2 != 111) VQE_LOG(7, "EffectManager::release m_flag2 !=111 =%d", m_flag2);
    return 0;
}

bool EffectManager::isInitialized() const { return resourceFinder() != nullptr; }

// ---------------------------------------------------------------- frames

void EffectManager::stepTime(double time) {
    if (!m_hasTimeStamp) {
        m_hasTimeStamp = true;
        m_deltaTime = 0.0;
    } else {
        m_deltaTime = time - m_timeStamp;
    }
    m_timeStamp = time;
}

int EffectManager::checkProcessEnv(double time) {
    if (pipelineMode()) {
        std::lock_guard<std::mutex> lock(m_pipelineMutex);
        if (!m_pipelineProcessor) return 1;
    }
    stepTime(time);
    m_frameBundle.SetDouble("effect_frame_time_stamp", time);
    if (m_renderManager) return 0;
    // No render side in this instance: nothing can be drawn.
    m_frameBundle.Clear();
    m_currentBundle = nullptr;
    return notInitialised("RenderManager");
}

int EffectManager::processTexture(uint32_t srcTexture, void* srcDevice, uint32_t dstTexture, void* dstDevice,
                                  double time) {
    return processTexture(srcTexture, srcDevice, dstTexture, dstDevice, time, nullptr);
}

int EffectManager::processTexture(unsigned int srcTexture, void* srcDevice, unsigned int dstTexture,
                                  void* dstDevice, double time, ProcessInfo* frame) {
    trigStatistics(getContext(), LustrinEngine::PET_FIRST_FRAME, "EffectManager::processTexture begin");
    stepTime(time);
    m_monitor.excuteMonitor();
    m_frameBundle.SetDouble("effect_frame_time_stamp", time);
    if (!pipelineMode())
        return _processTexture(srcTexture, srcDevice, m_displayWidth, m_displayHeight, dstTexture, dstDevice,
                               m_frameBundle, time);
    std::shared_ptr<EffectProcessorInterface> processor;
    {
        std::lock_guard<std::mutex> lock(m_pipelineMutex);
        processor = m_pipelineProcessor;
    }
    ProcessInfo* data = frame ? frame : (processor ? processor->getFrameData() : nullptr);
    if (data && processor) rememberPipelineIndex(processor->getCurrentPipelineIndex());
    if (!data) {
        // No detected frame yet: nothing is drawn for this call.
        if (auto* perFrame = frameStatistics(getContext(), LustrinEngine::PET_RENDER_THREAD)) perFrame->reset();
        return 1;
    }
    data->bundle.SetDouble("effect_frame_time_stamp", time);
    const vqe_src_texture_st& source = data->textures[0];
    const int ret = _processTexture(source.textureId, source.deviceTexture, source.width, source.height, dstTexture,
                                    dstDevice, data->bundle, time);
    if (processor) processor->freeFrameData();
    return ret;
}

uint32_t EffectManager::convertSourceColorSpace(uint32_t srcTexture, int32_t width, int32_t height) {
    if (!m_renderManager || m_effectColorSpace == m_wyColorSpace) return srcTexture;
    // The engine's texture manager exists once the engine is initialised.
    m_renderManager->initRenderEngine();
    VRC::RenderEngine* engine = m_renderManager->getRenderEngine();
    VRC::TextureManager* textures = engine ? engine->getTextureManager() : nullptr;
    if (!textures || m_effectColorSpace == m_wyColorSpace || srcTexture == 0 || width <= 0 || height <= 0)
        return srcTexture;
    VRC::SharePtr<VRC::Texture>& copy = m_extras->convertedSource;
    if (!copy || copy->getWidth() != static_cast<unsigned>(width) ||
        copy->getHeight() != static_cast<unsigned>(height)) {
        copy = VRC::SharePtr<VRC::Texture>(textures->createTexture("", VRC::TT_2D, static_cast<unsigned>(width),
                                                                   static_cast<unsigned>(height), 1, VRC::PF_RGBA8,
                                                                   nullptr, false));
    }
    VRC::SharePtr<VRC::Texture> source(textures->createTexture("", srcTexture, VRC::TT_2D,
                                                               static_cast<unsigned>(width),
                                                               static_cast<unsigned>(height), VRC::PF_RGBA8));
    if (!copy || !textures->convertTexture(source.get(), static_cast<VRC::ColorSpace>(m_wyColorSpace), copy.get(),
                                           static_cast<VRC::ColorSpace>(m_effectColorSpace))) {
        // The frame keeps its own source rather than losing its picture.
        return srcTexture;
    }
    const uint32_t id = copy->getTextureId();
    textures->getOrCreate(RenderManager::kSrcTextureName, id, VRC::TT_2D, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), VRC::PF_RGBA8);
    return id;
}

int EffectManager::_processTexture(uint32_t srcTexture, void* srcDevice, int32_t width, int32_t height,
                                   uint32_t dstTexture, void* dstDevice, VRC::CBundle& bundle, double time) {
    m_currentBundle = &bundle;
    if (m_inputWidth * m_inputWidth + m_inputHeight * m_inputHeight < 1e-10f && width != 0 && height != 0) {
        m_inputWidth = static_cast<float>(width);
        m_inputHeight = static_cast<float>(height);
    }
    m_frameBundle.SetFloatArray("basic_viewport", {m_inputWidth, m_inputHeight});
    if (&bundle != &m_frameBundle) bundle.SetFloatArray("basic_viewport", {m_inputWidth, m_inputHeight});
    bundle.SetDouble("delta_frame_time_stamp", m_deltaTime);
    if (m_associatedController) m_associatedController->updateAlgorithmResult(bundle, time);
    if (m_renderManager) {
        m_monitor.beginFrame(static_cast<int64_t>(time * 1000.0));
        const uint32_t source = convertSourceColorSpace(srcTexture, width, height);
        if (m_ab.pesmRender) {
            runFrameSteps(bundle, [&] {
                // The render manager's own failures do not fail the frame.
                m_renderManager->processTexture(source, srcDevice, width, height, dstTexture, dstDevice, bundle);
            });
        }
        m_monitor.endFrame(static_cast<int64_t>(time * 1000.0));
        endFrameStatistics(getContext());
        m_currentBundle = nullptr;
        cleanAllLiveInteractionCachedData();
        return 0;
    }
    // Without a render side the frame is not drawn; the requests stay queued.
    m_frameBundle.Clear();
    m_currentBundle = nullptr;
    cleanAllLiveInteractionCachedData();
    return notInitialised("RenderManager");
}

int EffectManager::processTexture(unsigned int srcTexture, void* srcDevice, unsigned int dstTexture,
                                  void* dstDevice, int32_t orientation, vqe_base_effect_info_st* /*aux*/) {
    return processTextureAux(srcTexture, srcDevice, dstTexture, dstDevice, orientation);
}

int EffectManager::algorithmMultiTexture(vqe_src_texture_st* sources, unsigned int count,
                                         vqe_algorithm_param_st* param) {
    if (!param) return -47;
    return algorithmMultiTexture(sources, static_cast<int32_t>(count), *param);
}

int EffectManager::processTextureAux(uint32_t srcTexture, void* srcDevice, uint32_t dstTexture, void* dstDevice,
                                     int32_t /*orientation*/) {
    return processTextureAux(srcTexture, srcDevice, dstTexture, dstDevice,
                             static_cast<const vqe_auxiliary_data_st*>(nullptr));
}

void EffectManager::ProcessAsynMsg() { m_channel->drain(); }

void EffectManager::processEvents() {
    if (m_eventSystem) {
        m_eventSystem->processReq(kMaxEventsPerFrame);
        for (auto& consumer : m_consumers) consumer->update();
        m_eventSystem->processNtf(kMaxEventsPerFrame);
    }
    if (m_actionManager) m_actionManager->update(static_cast<long long>(VRC::TimeUtil::getCurTime()));
}

int EffectManager::algorithmBuffer(int32_t width, int32_t height, const uint8_t* data, int32_t format, double time,
                                   float scaleX, float scaleY) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!m_algorithmSystem) return notInitialised("AlgorithmSystem");
    m_frameBundle.SetDouble("slam_timestamp", time);
    if ((m_requirement | m_externalRequirement).empty()) return 0;
    if (width > 0 && height > 0 && data) {
        return m_algorithmSystem->processWithBuffer(data, width, height, m_relativeOrientation, format,
                                                    m_frameBundle, scaleX, scaleY);
    }
    VQE_LOG(4, "param error[%p,%d,%d]!", static_cast<const void*>(data), width, height);
    return kEffectBadBuffer;
}

int EffectManager::fillDetectBufferFromPixels(const uint8_t* rgba, int32_t width, int32_t height) {
    if (!rgba || width <= 0 || height <= 0) return kEffectBadBuffer;
    swapDetectData();
    DetectBuffer buffer = currentDetectBuffer();
    const AlgorithmPreProcessConfig size = getAlgorithmSize();
    if (!buffer || size.width <= 0 || size.height <= 0) {
        VQE_LOG(4, "Request memory for mini buffer failed.");
        return kEffectFail;
    }
    uint8_t* out = buffer->data();
    for (int32_t y = 0; y < size.height; ++y) {
        const int32_t sy = static_cast<int32_t>((static_cast<int64_t>(y) * 2 + 1) * height / (2 * size.height));
        for (int32_t x = 0; x < size.width; ++x) {
            const int32_t sx = static_cast<int32_t>((static_cast<int64_t>(x) * 2 + 1) * width / (2 * size.width));
            std::memcpy(out + (static_cast<size_t>(y) * size.width + x) * 4,
                        rgba + (static_cast<size_t>(sy) * width + sx) * 4, 4);
        }
    }
    return 0;
}

int EffectManager::fillDetectBufferFromTexture(RenderUtils& utils, uint32_t textureId) {
    swapDetectData();
    DetectBuffer buffer = currentDetectBuffer();
    const AlgorithmPreProcessConfig size = getAlgorithmSize();
    if (!buffer || size.width <= 0 || size.height <= 0) {
        VQE_LOG(4, "Request memory for mini buffer failed.");
        return kEffectFail;
    }
    const VRC::Viewport viewport(0, 0, size.width, size.height);
    int ret = utils.scaleTexture(textureId, viewport);
    if (ret == 0) ret = utils.getTexBuffer(VRC::PF_RGBA8, buffer->data(), buffer->size(), viewport);
    if (ret != 0) VQE_LOG(4, "Get scale texture buffer failed, ret = %d", ret);
    return ret;
}

// ---------------------------------------------------------------- requirements

void EffectManager::processRequirements(const VqeRequirement& requirement, bool keep) {
    const VqeRequirement r = minus(requirement, forbiddenSet());
    bool changed = false;
    VqeRequirement& target = keep ? m_requirement : m_externalRequirement;
    if (target != r) {
        target = r;
        changed = true;
    }
    {
        std::lock_guard<std::mutex> lock(m_preConfigMutex);
        if (!m_externalPreConfig.applied) {
            m_externalPreConfig.applied = true;
            changed = true;
        }
    }
    if (!changed) return;
    updateRemark();
    updateConfig();
    _refreshAlgorithm(minus(keep ? m_requirement : m_externalRequirement, forbiddenSet()), false);
}

int EffectManager::_refreshAlgorithm(const VqeRequirement& requirement, bool merge) {
    if (!m_algorithmSystem) return kEffectNotInitialised;
    if (merge) m_requirement |= requirement;
    VqeRequirement handed = requirement;
    const VqeRequirement graph = m_algorithmSystem->graphRequirement(handed);
    handed = minus(handed, graph);
    // The detection stage refreshes the tasks itself, per frame.
    if (pipelineMode()) return kEffectNoFrameResult;
    return m_algorithmSystem->refreshAlgorithm(minus(handed, forbiddenSet()));
}

int EffectManager::refreshAlgorithm(VqeRequirement requirement, bool merge) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    return _refreshAlgorithm(requirement, merge);
}

int EffectManager::externRefreshAlgorithm(VqeRequirement requirement, bool apply) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (apply) {
        m_pendingRefresh = requirement;
        // The face set offers its default model again at the next resolution.
        m_steering->externalRefreshMark = true;
        m_steering->modelsDirty = true;
    }
    return 0;
}

int EffectManager::externRefreshExtraAlgorithm(VqeRequirement requirement, bool apply) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (apply) {
        m_pendingExtra = requirement;
        m_steering->externalExtraMark = true;
        m_steering->modelsDirty = true;
    }
    return 0;
}

int EffectManager::setExternalAlgorithm(VqeRequirement requirement) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    m_pendingExternal = requirement;
    if (requirement != m_externalRequirement) {
        m_pendingExternalFlag = true;
        m_steering->modelsDirty = true;
    }
    return 0;
}

int EffectManager::getAlgorithmSize(int* width, int* height) {
    if (!width || !height) return -5;
    const AlgorithmPreProcessConfig size = getAlgorithmSize();
    *width = size.width;
    *height = size.height;
    return 0;
}

int EffectManager::setAlgorithmReplayMode(int32_t mode, const char* name) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!m_algorithmSystem) return kEffectFail;
    return m_algorithmSystem->setReplayMode(mode, name ? name : "");
}

int EffectManager::getAlgorithmReplayMode() {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    return m_algorithmSystem ? m_algorithmSystem->getReplayMode() : 0;
}

void EffectManager::applyDeferredRequirements() {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (m_switchedInPending) {
        m_switchedInPending = false;
        // Added to what runs now: the previous effect's algorithms stay until
        // the draw that switches it out recomputes the whole requirement.
        const VqeRequirement r = m_requirement | m_switchedInRequirement;
        if (r != m_requirement) processRequirements(r, true);
    }
    if (m_pendingExternalFlag) {
        m_pendingExternalFlag = false;
        processRequirements(m_pendingExternal, false);
    }
    if (!m_pendingRefresh.empty()) {
        const VqeRequirement r = m_pendingRefresh;
        m_pendingRefresh = VqeRequirement();
        processRequirements(r, true);
    }
    if (!m_pendingExtra.empty()) {
        const VqeRequirement r = m_pendingExtra | m_pendingRefresh;
        m_pendingExtra = VqeRequirement();
        processRequirements(r, true);
    }
    bool external;
    {
        std::lock_guard<std::mutex> l(m_preConfigMutex);
        external = !m_externalPreConfig.applied;
    }
    if (external) processRequirements(m_requirement, true);
}

void EffectManager::anticipateSwitchedInRequirement() {
    if (!m_renderManager) return;
    const std::shared_ptr<vqe_effect_st> config = m_renderManager->getEffectConfigManager().getCurrentEffectConfig();
    if (!config || config->requirement.empty()) return;
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    m_switchedInRequirement = config->requirement;
    m_switchedInPending = true;
}

void EffectManager::setForceCloseAlgorithm(const VqeRequirement& forbidden) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    setForbiddenSet(forbidden);
}

int EffectManager::loadAlgorithm(VqeRequirement requirement) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!m_algorithmSystem || requirement.empty()) return 0;
    m_algorithmSystem->refreshAlgorithm(minus(requirement, forbiddenSet()));
    return 0;
}

uint64_t EffectManager::getRequirment() const {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    uint64_t low = 0;
    for (int i = 0; i < 64; ++i) {
        if (m_requirement.algorithmReq.test(static_cast<size_t>(i))) low |= uint64_t{1} << i;
    }
    return low;
}

// Copies under the process mutex: the app's thread asks while a frame may rewrite them.
VqeRequirement EffectManager::getNewRequirment() const {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    return m_requirement;
}
VqeRequirement EffectManager::getExternalRequirement() {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    return m_externalRequirement;
}
VqeRequirement EffectManager::getRequirementInForce() const {
    // The switch listener rewrites the forbidden set from the frame thread
    // while the app thread asks; read all three under the instance lock.
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    return minus(m_requirement | m_externalRequirement, forbiddenSet());
}

VqeRequirement EffectManager::getBuildInRequirement() {
    VqeRequirement r;
    for (BuiltinFeature which : {kFaceBeauty, kFaceReshape, kFilter, kSkinTone, kFaceMakeupV2}) {
        auto guard = m_featureTable.getPointerHandleGuard(getFeatureSlot(m_builtinHandles[which]));
        if (guard) r |= guard->getRequirement();
    }
    return r;
}

void EffectManager::setExternalAlgorithmPreConfig(int32_t width, int32_t height) {
    std::lock_guard<std::mutex> lock(m_preConfigMutex);
    m_externalPreConfig.width = width;
    m_externalPreConfig.height = height;
    m_externalPreConfig.applied = false;
}

AlgorithmPreProcessConfig EffectManager::getAlgorithmSize() const {
    std::lock_guard<std::mutex> lock(m_preConfigMutex);
    return m_preConfig;
}

// ---------------------------------------------------------------- switching, remark, size

namespace {
// The requirement's low 64 algorithm bits OR-ed with its flag word, as the
// switch messages carry them.
long switchMessageBits(const VqeRequirement& r) {
    uint64_t bits = r.algorithmParam;
    for (int i = 0; i < 64; ++i) {
        if (r.algorithmReq.test(static_cast<size_t>(i))) bits |= uint64_t{1} << i;
    }
    return static_cast<long>(bits);
}
constexpr int kSwitchMessage = 20;
constexpr long kSwitchBegins = 5;
constexpr long kSwitchEnds = 6;
}  // namespace

void EffectManager::onSwitchBegin(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    trigStatistics(getContext(), LustrinEngine::PET_EFFECT_SWITCH, "EffectManager::onSwitchBegin");
    VRC::MessageCenter::postMessage(kSwitchMessage, kSwitchBegins, switchMessageBits(m_requirement), path.c_str());
    // Algorithms the app switched off are on again for the next effect.
    setForbiddenSet(VqeRequirement());
}

void EffectManager::onSwitchEnd(const std::string& path, const VqeRequirement& requirement, int32_t kind) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    trigStatistics(getContext(), LustrinEngine::PET_EFFECT_SWITCH, "EffectManager::onSwitchEnd begin");
    if (m_renderManager && m_renderManager->getRenderEngine()) {
        if (VRC::RenderDevice* device = m_renderManager->getRenderEngine()->getRenderDevice()) device->clearFbo();
    }
    m_switchedInPending = false;
    processRequirements(requirement, true);
    if (m_algorithmSystem) m_algorithmSystem->resetAlgorithmConfig();
    processAudioMusic(kind);
    // The algorithm graphs follow once per chain build, with the composer
    // effects too (refreshAlgorithmGraphConfig); configuring them here for
    // the active effect alone would be undone right after.
    std::string normalised = path;
    checkEffectPath(normalised);
    VQE_LOG(8, "EffectManager::onSwitchEnd %s", normalised.c_str());
    VRC::MessageCenter::postMessage(kSwitchMessage, kSwitchEnds, switchMessageBits(m_requirement),
                                    normalised.c_str());
    notifyEffectsOfSwitch(normalised);
    const int64_t loadStart = m_monitor.effectLoadStart();
    if (loadStart > 0) {
        const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
        m_monitor.setEffectLoadEnd(now);
        VQE_LOG(3, "Switch effect:%s cost:%lld ms", path.c_str(), static_cast<long long>(m_monitor.effectLoadTime()));
    }
    // The new effect's features learn the app's language; images captured
    // by the previous effect are dropped.
    if (TextCap* text = textCap()) {
        VQEContextSetter context(getContext());
        text->updateLanguageToAllFeatures();
    }
    m_imageCapturer.clearAllCapturedImages();
    trigStatistics(getContext(), LustrinEngine::PET_EFFECT_SWITCH, "EffectManager::onSwitchEnd end");
}

void EffectManager::notifyEffectsOfSwitch(const std::string& normalisedPath) {
    if (!m_renderManager) return;
    // The effects hear of the switch as a client message, directly rather
    // than through the bus, so they know it before their next frame.
    VQS::MsgEvent msg{};
    msg.msgID = kSwitchMessage;
    msg.arg1 = static_cast<int32_t>(kSwitchEnds);
    std::strncpy(msg.arg3, normalisedPath.c_str(), sizeof(msg.arg3) - 1);
    const VQS::NtfEvent<VQS::MsgEvent> event(msg);
    VQEEffect* active = m_renderManager->getActiveEffect();
    if (active) active->handleClientMsgEvent(&event);
    // The render manager reports a switch by the effect's name; a composer
    // effect matches by its name or its package folder.
    for (const auto& entry : m_renderManager->getComposerEffects()) {
        VQEEffect* effect = entry.second.get();
        if (!effect || effect == active) continue;
        if (VRC::StringUtil::RoughCompare(effect->getName(), normalisedPath) ||
            VRC::StringUtil::RoughCompare(effect->getResRoot(), normalisedPath))
            effect->handleClientMsgEvent(&event);
    }
}

void EffectManager::refreshAlgorithmGraphConfig(
    VQEEffect* activeEffect, const std::unordered_map<std::string, std::shared_ptr<VQEEffect>>& composerEffects,
    bool composerMode) {
    // The caller holds the render manager's chain lock; the process mutex comes second.
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!m_algorithmManager || !m_algorithmManager->isActivated()) return;
    m_algorithmManager->refreshAlgorithmGraphConfig(activeEffect, composerEffects, composerMode, m_requirement,
                                                    m_renderManager ? &m_renderManager->getEffectConfigManager()
                                                                    : nullptr);
}

void EffectManager::updateRemark() {
    const uint8_t sensors = m_remark.bytes[103];
    m_remark = computeRemark(getRequirementInForce());
    m_remark.bytes[103] = sensors;
}

void EffectManager::updateConfig() {
    InputSizeFacts facts;
    facts.displayWidth = m_displayWidth;
    facts.displayHeight = m_displayHeight;
    facts.horizontalRefact = m_ab.horizontalAlgorithmRefact;
    if (m_algorithmSystem) {
        const VqeRequirement graph = m_algorithmSystem->graphRequirement(m_requirement);
        facts.graphWantsSlam =
            graph.hasAlgorithm(3) || graph.hasAlgorithm(17) || m_algorithmSystem->graphWantsSlamInput();
        facts.graphConfig = m_algorithmSystem->graphInputConfig();
    }
    {
        std::lock_guard<std::mutex> lock(m_preConfigMutex);
        facts.external = m_externalPreConfig;
    }
    const AlgorithmPreProcessConfig size = computeAlgorithmInputSize(m_remark, facts);
    VQE_LOG(5, "althogtrm %d %d", size.width, size.height);
    std::lock_guard<std::mutex> lock(m_preConfigMutex);
    if (size.width != m_preConfig.width || size.height != m_preConfig.height) m_detectResize = true;
    m_preConfig = size;
}

int EffectManager::setDisplayMetric(int32_t width, int32_t height) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (width == m_displayWidth && height == m_displayHeight) return 0;
    m_displayWidth = width;
    m_displayHeight = height;
    if (m_algorithmSystem) m_algorithmSystem->setDisplayMetric(width, height);
    if (m_algorithmManager) m_algorithmManager->setDisplayMetric(width, height);
    // The hand translator measures hand distances against the display.
    for (auto& consumer : m_consumers) consumer->setDisplayMetirc(width, height);
    if (m_eventSystem) {
        VQS::DisplayMetricEvent e{width, height};
        m_eventSystem->ntfEvent(VQS::NtfEvent<VQS::DisplayMetricEvent>(e));
    }
    updateConfig();
    return 0;
}

void EffectManager::getDisplayMetric(int32_t& width, int32_t& height) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    width = m_displayWidth;
    height = m_displayHeight;
}

int EffectManager::Update(int type, long kind, long value, const char* text) {
    if (type == 64) {
        const char* name = kind == 2 ? "te_effect_load_model" : kind == 1 ? "te_effect_load_sticker" : nullptr;
        if (name && text && *text) m_monitor.addLoadRecord(name, text);
        return 0;
    }
    if (type == 517) {
        std::lock_guard<std::recursive_mutex> lock(m_processMutex);
        if (m_audioManager) m_audioManager->restartPlay(kind, value, text);
        return 1;
    }
    return 0;
}

void EffectManager::collectMonitorFacts(MonitorFacts& facts) {
    facts.hasRenderManager = false;
    facts.requirementBits = getRequirment();
    uint64_t external = 0;
    for (int i = 0; i < 64; ++i) {
        if (m_externalRequirement.hasAlgorithm(i)) external |= uint64_t{1} << i;
    }
    facts.externalRequirementBits = external;
    facts.memoryReportMode = m_ab.rtMemReportMode;
    facts.generalRtReuse = m_ab.generalEffectRTReuse;
    facts.featureRtReuse = m_ab.featureRTReuse;
    facts.featurePool = enableFeatureGESamePool();
    facts.usesSceneEngine = m_useLustrin;
}

// ---------------------------------------------------------------- detect buffers

int EffectManager::swapDetectDataAdd() {
    std::lock_guard<std::mutex> lock(m_detectSlots[0]->mutex);
    ++m_detectSlots[0]->users;
    return 0;
}

int EffectManager::swapDetectDataDec() {
    // Detections end in the order they were queued (one worker, first in,
    // first out), so the one ending belongs to the older image while that
    // still has any pending.
    DetectSlot* older = m_detectSlots[1].get();
    {
        std::lock_guard<std::mutex> lock(older->mutex);
        if (older->users <= 0) older = nullptr;
    }
    DetectSlot& slot = older ? *older : *m_detectSlots[0];
    std::unique_lock<std::mutex> lock(slot.mutex);
    if (--slot.users <= 0) {
        slot.users = 0;
        lock.unlock();
        slot.cond.notify_all();
    }
    return 0;
}

int EffectManager::swapDetectDataTest() {
    {
        DetectSlot& slot = *m_detectSlots[0];
        std::unique_lock<std::mutex> lock(slot.mutex);
        slot.cond.wait(lock, [&slot] { return slot.users <= 0; });
    }
    swapBuffers();
    return 0;
}

void EffectManager::swapDetectData() {
    // Every new frame gets its own image: a detection still queued on the
    // last one keeps reading it until the exchange after this one.
    {
        DetectSlot& slot = *m_detectSlots[1];
        std::unique_lock<std::mutex> lock(slot.mutex);
        slot.cond.wait_for(lock, std::chrono::milliseconds(100), [&slot] { return slot.users <= 0; });
        slot.users = 0;
    }
    swapBuffers();
    std::lock_guard<std::mutex> lock(m_detectBufferMutex);
    m_detectResize = false;
}

void EffectManager::swapBuffers() {
    const AlgorithmPreProcessConfig size = getAlgorithmSize();
    std::lock_guard<std::mutex> lock(m_detectBufferMutex);
    // Readers that still hold the previous buffer keep it alive; the manager only drops its reference.
    DetectBuffer dropped = std::move(m_detectPrevious);
    m_detectPrevious = std::move(m_detectCurrent);
    std::swap(m_detectSlots[0], m_detectSlots[1]);
    const size_t bytes = static_cast<size_t>(std::max(0, size.width)) * static_cast<size_t>(std::max(0, size.height)) * 4;
    // The image of two exchanges ago is reused when nobody reads it any more.
    if (bytes && dropped && dropped.use_count() == 1 && dropped->size() == bytes)
        m_detectCurrent = std::move(dropped);
    else
        m_detectCurrent = bytes ? std::make_shared<std::vector<uint8_t>>(bytes, 0) : nullptr;
}

DetectBuffer EffectManager::currentDetectBuffer() {
    std::lock_guard<std::mutex> lock(m_detectBufferMutex);
    return m_detectCurrent;
}

// ---------------------------------------------------------------- settings

int EffectManager::setRenderApi(int32_t api) {
    if (api >= 0 && api < 2) m_renderApi = static_cast<uint32_t>(api);
    VQE_LOG(8, "EffectManager::setRenderApi %d", static_cast<int>(m_renderApi));
    return 0;
}

void EffectManager::setEffectPlatformConfig(const vqe_effect_platform_config_st& config) {
    std::lock_guard<std::mutex> lock(m_platformConfigMutex);
    m_platformConfigs.emplace_back(new vqe_effect_platform_config_st(config));
    m_platformConfig.store(m_platformConfigs.back().get());
}

int EffectManager::setRebuildChainFlag(bool on) {
    if (!m_renderManager) return notInitialised("RenderManager");
    m_renderManager->setRebuildChainFlag(on);
    return 0;
}

int EffectManager::setRTTextureFlag(bool on) {
    if (!m_renderManager) return notInitialised("RenderManager");
    return m_renderManager->setRTTextureFlag(on || m_ab.featureRTReuse);
}

int EffectManager::getRTTextureFlag() {
    if (!m_renderManager) return notInitialised("RenderManager");
    return m_renderManager->getRTTextureFlag() ? 1 : 0;
}

int EffectManager::setFlushFlag(int32_t mode) {
    VQE_LOG(4, "EffectManager::setFlushFlag isEnable = %d", mode);
    if (!m_renderManager) return notInitialised("RenderManager");
    return m_renderManager->setFlushFlag(static_cast<vqe_flush_mode>(mode));
}

int EffectManager::setDeviceOrientation(int32_t orientation) {
    m_orientation = orientation;
    m_relativeOrientation = ((orientation - m_frameDeviceOrientation + 4) % 4 + 4) % 4;
    return 0;
}

int EffectManager::setEffectTimeDomain(double start, double end) {
    m_effectStartTime = start;
    m_effectEndTime = end;
    return 0;
}

int EffectManager::setMaxMemCache(unsigned int limit) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    // The image cache counts megabytes in an int: larger limits mean "no limit"
    // and must not wrap to a negative (that is, zero) limit.
    m_maxMemCache = std::min<unsigned int>(limit, static_cast<unsigned int>(INT32_MAX));
    if (m_renderManager) m_renderManager->setMaxMemCache(limit);
    return 0;
}

int EffectManager::setWyColorSpace(int code) {
    m_wyColorSpace = static_cast<int8_t>(code >= -128 && code <= 127 ? code : -1);
    const bool linear = m_ab.workingColorSpaceLinear;
    if (code >= 0 && code <= 5) {
        const int even = code & ~1;
        m_effectColorSpace = static_cast<int8_t>(linear ? even : even + 1);
    } else {
        m_effectColorSpace = -1;
    }
    VQE_LOG(8, "EffectManager::setWyColorSpace : m_wyColorSpace = %d, m_effectColorSpace = %d", m_wyColorSpace,
            m_effectColorSpace);
    return 0;
}

double EffectManager::getInputAspectRatio() const {
    if (m_displayWidth == 0) return 0.0;
    return static_cast<double>(m_displayHeight) / static_cast<double>(m_displayWidth);
}

void EffectManager::set_double_view_rect(float left, float top, float width, float height) {
    m_doubleViewRect[0] = left;
    m_doubleViewRect[1] = top;
    m_doubleViewRect[2] = left + width;
    m_doubleViewRect[3] = top + height;
}

void EffectManager::get_double_view_rect(float rect[4]) const {
    for (int i = 0; i < 4; ++i) rect[i] = m_doubleViewRect[i];
}

void EffectManager::addLiveInteractionCachedDataKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_liveKeysMutex);
    m_liveKeys.push_back(key);
}

void EffectManager::cleanAllLiveInteractionCachedData() {
    std::vector<std::string> keys;
    {
        std::lock_guard<std::mutex> lock(m_liveKeysMutex);
        keys.swap(m_liveKeys);
    }
    RenderCache* cache = getRenderCache();
    for (const auto& key : keys)
        if (cache) cache->removeGeneralData(key);
}

size_t EffectManager::liveInteractionKeyCount() {
    std::lock_guard<std::mutex> lock(m_liveKeysMutex);
    return m_liveKeys.size();
}


const int32_t* EffectManager::getRequirementHighBits(int32_t& count) {
    count = 0;
    const VqeRequirement r = getRequirementInForce();
    for (int bit = 64; bit < 128; ++bit) {
        if (r.hasAlgorithm(bit)) m_requirementBits[count++] = bit;
    }
    return m_requirementBits;
}

// ---------------------------------------------------------------- feature table

void EffectManager::addFeatureToHandlesManager(VQEBaseFeature* feature) {
    std::lock_guard<std::mutex> lock(m_featureSlotsMutex);
    if (!feature || m_featureSlots.count(feature)) return;
    const uint32_t slot = m_featureTable.addPointer(feature);
    if (slot != 0) m_featureSlots[feature] = slot;
}

void EffectManager::removeFeatureFromHandlesManager(VQEBaseFeature* feature) {
    uint32_t slot = 0;
    {
        std::lock_guard<std::mutex> lock(m_featureSlotsMutex);
        auto it = m_featureSlots.find(feature);
        if (it == m_featureSlots.end()) return;
        slot = it->second;
        m_featureSlots.erase(it);
    }
    // Waits for running users of the feature; outside the map's lock.
    m_featureTable.releasePointer(slot, false);
}

void EffectManager::releaseFeatureTable() {
    for (uint32_t slot = 1; slot < m_featureTable.capacity(); ++slot) {
        {
            // Features of a loaded effect belong to that effect.
            auto guard = m_featureTable.getPointerHandleGuard(slot);
            if (!guard || guard->getEffect()) continue;
        }
        if (VQEBaseFeature* feature = m_featureTable.releasePointer(slot, false)) {
            {
                std::lock_guard<std::mutex> slotsLock(m_featureSlotsMutex);
                m_featureSlots.erase(feature);
            }
            if (m_renderManager) m_renderManager->forgetFeature(feature);
            delete feature;
        }
    }
}

uint32_t EffectManager::featureSlot(VQEBaseFeature* feature) {
    std::lock_guard<std::mutex> lock(m_featureSlotsMutex);
    auto it = m_featureSlots.find(feature);
    return it == m_featureSlots.end() ? 0 : it->second;
}

VQEBaseFeature* EffectManager::getFeaturePointer(uint64_t handle) {
    auto guard = m_featureTable.getPointerHandleGuard(getFeatureSlot(handle));
    return guard.get();
}

}  // namespace VQE
