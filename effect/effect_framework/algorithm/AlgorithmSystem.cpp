#include "effect/effect_framework/algorithm/AlgorithmSystem.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/base/EffectABConfig.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/base/RenderUtils.h"
#include "effect/effect_framework/protocol/VQEFilter.h"
#include "effect/base/Calvorine.h"
#include "effect/effect_framework/algorithm/AlgorithmFactory.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/util/async/worker/SingleThreadWorker.h"

namespace VQE {

namespace {

const char* const kScaleSourceTexture = "global_scale_source_texture";

uint32_t byteSize(int32_t width, int32_t height, int32_t format) {
    if (width < 1 || height < 1) return 0;
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    uint64_t bytes = 0;
    if (format == 0 || format == 1) bytes = pixels * 4;
    if (format == 4) bytes = pixels;
    return bytes > 0xffffffffu ? 0 : static_cast<uint32_t>(bytes);
}

}  // namespace

bool Bitset_Key_compare::operator()(const AlgorithmBits& a, const AlgorithmBits& b) const {
    for (int i = 127; i >= 0; --i) {
        if (a[i] != b[i]) return b[i];
    }
    return false;
}

AlgorithmSystem::AlgorithmSystem() : m_worker(new VRC::SingleThreadWorker()) {
    m_worker->setName("algorithm worker");
    // Tasks on the worker see the same effect context as the frame thread.
    pthread_key_t key;
    if (Calvorine::instance()->contextKey(key)) m_worker->setThreadLocalVariable(key, pthread_getspecific(key));
}

AlgorithmSystem::~AlgorithmSystem() {
    destoryAlgorithm();
    m_frameTasks.clear();
    m_spareFrameTasks.clear();
}

int AlgorithmSystem::init(ResourceFinder* finder, const std::string& deviceName, VQS::VqeEventSystem* eventSystem) {
    m_resourceFinder = finder;
    if (!m_worker->start(kWorkerStackSize)) return -67;
    m_deviceName = deviceName;
    m_eventSystem = eventSystem;
    return 0;
}

void AlgorithmSystem::attachEffectManager(EffectManager* manager) {
    m_effectManager = manager;
    if (manager) {
        bool coexist = false;
        if (EffectABConfig::getABValue("", "slam_algorithm_coexist", coexist)) m_slamCoexist = coexist;
    }
}

int AlgorithmSystem::deviceConfig(const VRC::CBundle& bundle) {
    std::lock_guard<std::mutex> lock(m_initBundleMutex);
    m_initBundle = bundle;
    return 0;
}

VRC::CBundle AlgorithmSystem::getInitBundle() {
    std::lock_guard<std::mutex> lock(m_initBundleMutex);
    return m_initBundle;
}

int AlgorithmSystem::refreshAlgorithm(const VqeRequirement& requirement) {
    if (requirement == m_lastRequirement) return 0;
    m_lastRequirement = requirement;
    AlgorithmBits wanted = requirement.algorithmReq;
    {
        std::lock_guard<std::recursive_mutex> lock(m_algorithmsMutex);
        for (auto& entry : m_algorithms) {
            AlgorithmInterface* wrapper = entry.second.get();
            wrapper->setAlgorithmSystem(this);
            wrapper->setHandleManager(m_handleManager);
            wrapper->enableAlgorithm(requirement);
            m_statistics.flush();
            const AlgorithmBits enabled = wrapper->isAlgorithmEnable().algorithmReq;
            if (enabled.any()) wanted &= ~enabled;
        }
    }
    // A wrapper that cannot start is dropped and reported; the other bits
    // still get theirs, so one broken model does not keep every later
    // detector off.  The first failure is the result.
    int result = 0;
    for (int bit = 0; bit < 128; ++bit) {
        if (!wanted.test(bit)) continue;
        AlgorithmBits key;
        key.set(bit);
        std::unique_ptr<AlgorithmInterface> wrapper = AlgorithmFactory::makeAlgorthm(key);
        if (!wrapper) {
            VQE_LOG(3, "AlgorithmSystem: make algorithm is null");
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(m_extParamMutex);
            wrapper->setAlgorithmExtParam(&m_extParam);
        }
        wrapper->setAlgorithmSystem(this);
        wrapper->setHandleManager(m_handleManager);
        if (wrapper->initWithMonitor(m_resourceFinder) != 0) {
            VQE_LOG(8, "%s Algorithm init fail", wrapper->getAlgorithmName().c_str());
            m_statistics.flush();
            if (result == 0) result = -17;
            continue;
        }
        m_statistics.flush();
        if (auto* producer = dynamic_cast<VQS::IEventProducer*>(wrapper.get())) {
            if (m_eventSystem) producer->InitEventSystem(m_eventSystem);
        }
        wrapper->setDeviceName(m_deviceName);
        wrapper->setDisplaySize(displayWidth(), displayHeight());
        if (wrapper->enableAlgorithm(requirement) != 0) {
            m_statistics.flush();
            if (result == 0) result = -18;
            continue;
        }
        m_statistics.flush();
        wanted &= ~wrapper->isAlgorithmEnable().algorithmReq;
        wrapper->attachWorker(m_worker.get());
        std::unique_ptr<AlgorithmInterface> replaced;
        {
            std::lock_guard<std::recursive_mutex> lock(m_algorithmsMutex);
            replaced = std::move(m_algorithms[key]);
            m_algorithms[key] = std::move(wrapper);
        }
        if (replaced) replaced->allRelease();
    }
    return result;
}

void AlgorithmSystem::setDisplayMetric(int32_t width, int32_t height) {
    m_displayWidth = width;
    m_displayHeight = height;
    std::lock_guard<std::recursive_mutex> lock(m_algorithmsMutex);
    for (auto& entry : m_algorithms) entry.second->setDisplaySize(displayWidth(), displayHeight());
}

int AlgorithmSystem::processWithBuffer(const uint8_t* data, int32_t width, int32_t height, int32_t orientation,
                                       int32_t format, VRC::CBundle& bundle, float scaleX, float scaleY) {
    std::lock_guard<std::recursive_mutex> lock(m_algorithmsMutex);
    EffectInterface* effect = m_effectManager;
    bool failed = false;
    for (auto& entry : m_algorithms) {
        if (entry.second->process(data, width, height, orientation, format, bundle, scaleX, scaleY, effect) != 0)
            failed = true;
    }
    return failed ? -19 : 0;
}

int AlgorithmSystem::createFrameTask(const FrameTaskInfo& info) {
    if (!info.bundle) return -1;
    const AlgorithmPreProcessConfig config =
        info.preProcess.width > 0 && info.preProcess.height > 0
            ? info.preProcess
            : AlgorithmPreProcessConfig(static_cast<uint32_t>(std::max(0, info.width)),
                                        static_cast<uint32_t>(std::max(0, info.height)));
    const int32_t captureWidth = static_cast<int32_t>(info.relativeWidth * info.width + 0.5f);
    const int32_t captureHeight = static_cast<int32_t>(info.relativeHeight * info.height + 0.5f);
    EffectInterface* effect = info.effect ? info.effect : m_effectManager;
    createFrameTask(info.taskId, info.requirement, info.textureId, captureWidth, captureHeight, info.orientation, 0,
                    info.bundle, info.relativeWidth, info.relativeHeight, config, effect, info.resultSlot);
    // A requirement with nothing to run makes no task; that is not a failure.
    return 0;
}

AlgorithmFrameTask* AlgorithmSystem::createFrameTask(int32_t id, const VqeRequirement& requirement,
                                                     uint32_t textureId, int32_t width, int32_t height,
                                                     int32_t rotation, int32_t /*pixelFormat*/, VRC::CBundle* bundle,
                                                     float scaleX, float scaleY,
                                                     const AlgorithmPreProcessConfig& config, EffectInterface* effect,
                                                     int32_t resultSlot) {
    if (width < 1 || height < 1 || requirement.empty() || config.width == 0 || config.height == 0 ||
        textureId == 0 || !bundle)
        return nullptr;
    refreshAlgorithm(requirement);
    LustrinEngine::SharePtr<AlgorithmFrameTask> task;
    if (!m_spareFrameTasks.empty()) {
        task = std::move(m_spareFrameTasks.back());
        m_spareFrameTasks.pop_back();
        task->rebind(bundle);
    } else {
        task = new AlgorithmFrameTask(bundle);
    }
    task->setParam(id, requirement, displayWidth(), displayHeight(), resultSlot);
    task->setAlgorithmSystem(this);
    task->allocateImageBuffer(config.width, config.height, rotation, scaleX, scaleY);
    const bool copied =
        m_algorithmManager && m_algorithmManager->isZaskAlgorithmToExecute(requirement) && copyGraphBlitImage(*task);
    if (!copied) task->preProcessImageBuffer(textureId);
    task->doExecute(effect, bundle);
    m_frameTasks.push_back(task);
    return task.get();
}

bool AlgorithmSystem::copyGraphBlitImage(AlgorithmFrameTask& task) {
    if (!m_algorithmManager) return false;
    auto* buffer = static_cast<Zask::ZaskBuffer*>(m_algorithmManager->getAlgorithmMidResultBundle().GetHandle("blit"));
    auto* image = dynamic_cast<Zask::ZaskImage*>(buffer);
    if (!image) return false;
    GraphBlitImage blit;
    blit.width = static_cast<int32_t>(image->getWidth());
    blit.height = static_cast<int32_t>(image->getHeight());
    blit.pixelFormat = static_cast<int32_t>(image->getPixelFormat());
    blit.bytesPerRow = static_cast<int32_t>(image->getBytesPerRow());
    blit.pixels = static_cast<const uint8_t*>(image->getData());
    task.setLustrinImageBufferData(blit);
    return true;
}

AlgorithmFrameTask* AlgorithmSystem::getFrameTask(int32_t id) {
    for (auto& task : m_frameTasks) {
        if (task && task->id() == id) return task.get();
    }
    return nullptr;
}

void AlgorithmSystem::releaseFrameTask() {
    for (auto& task : m_frameTasks) {
        if (task && task->getRefCount() == 1 && m_spareFrameTasks.size() < 4) {
            task->reset();
            m_spareFrameTasks.push_back(std::move(task));
        }
    }
    m_frameTasks.clear();
}

void AlgorithmSystem::resetAlgorithmConfig() {
    std::lock_guard<std::recursive_mutex> lock(m_algorithmsMutex);
    for (auto& entry : m_algorithms) entry.second->clearAlgorithmConfig();
}

int AlgorithmSystem::setReplayMode(int32_t mode, const std::string& name) {
    VQE_LOG(8, "AlgorithmReplay: set mode = %d, filepath = %s \n", mode, name.c_str());
    return 0;
}

int32_t AlgorithmSystem::resultPipelineIndex() const {
    // The direct path draws no pipeline frame, so the index stays -1 there;
    // its graph results live in pipeline 0, as the capability path reads them.
    const int32_t index = m_algorithmManager ? m_algorithmManager->getCurrentPipelineIndex() : -1;
    return index >= 0 ? index : 0;
}

algorithm_internal_result_st* AlgorithmSystem::getAlgorithmResult(const std::bitset<128>& bits) {
    std::lock_guard<std::recursive_mutex> lock(m_algorithmsMutex);
    if (m_algorithmManager) {
        const int32_t type = m_algorithmManager->getAlgorithmTypeFromReq(bits);
        if (m_algorithmManager->isZaskAlgorithmToExecute(type)) {
            return m_algorithmManager->getAlgorithmResult(resultPipelineIndex(), 0, type);
        }
    }
    auto it = m_algorithms.find(bits);
    return it == m_algorithms.end() ? nullptr : it->second->getResult(-1);
}

int64_t AlgorithmSystem::getExecuteTime(const AlgorithmBits& bits) {
    std::lock_guard<std::recursive_mutex> lock(m_algorithmsMutex);
    if (m_algorithmManager) {
        const int32_t type = m_algorithmManager->getAlgorithmTypeFromReq(bits);
        if (m_algorithmManager->isZaskAlgorithmToExecute(type)) {
            return static_cast<int64_t>(m_algorithmManager->getAlgorithmExecuteTime(resultPipelineIndex(), type));
        }
    }
    auto it = m_algorithms.find(bits);
    return it == m_algorithms.end() ? -1 : it->second->getExecuteTime();
}

AlgorithmInterface* AlgorithmSystem::getAlgorithm(const AlgorithmBits& bits) {
    std::lock_guard<std::recursive_mutex> lock(m_algorithmsMutex);
    auto it = m_algorithms.find(bits);
    return it == m_algorithms.end() ? nullptr : it->second.get();
}

void AlgorithmSystem::setAlgorithmSync(const AlgorithmBits& bits, bool sync) {
    std::lock_guard<std::recursive_mutex> lock(m_algorithmsMutex);
    auto it = m_algorithms.find(bits);
    if (it != m_algorithms.end()) it->second->setSync(sync);
}

VRC::CBundle* AlgorithmSystem::getAlgorithmConfig(const AlgorithmBits& bits) {
    AlgorithmInterface* algorithm = getAlgorithm(bits);
    return algorithm ? algorithm->getAlgorithmConfig() : nullptr;
}

void AlgorithmSystem::setAlgorithmChangeMsg(int id, bool value) {
    std::lock_guard<std::recursive_mutex> lock(m_algorithmsMutex);
    for (auto& entry : m_algorithms) entry.second->setChangeMsg(id, value);
    m_changeMessages[id] = value;
}

bool AlgorithmSystem::getAlgorithmChangeMsg(int id) {
    std::lock_guard<std::recursive_mutex> lock(m_algorithmsMutex);
    auto it = m_changeMessages.find(id);
    return it != m_changeMessages.end() && it->second;
}

void AlgorithmSystem::setAlgorithmExtParam(const VqeAlgorithmArrayExtParam* param) {
    if (!param) return;
    std::lock_guard<std::mutex> lock(m_extParamMutex);
    VqeRequirement merged = m_extParam.requirement;
    merged |= param->requirement;
    m_extParam = *param;
    m_extParam.requirement = merged;
}

VqeAlgorithmArrayExtParam AlgorithmSystem::getAlgorithmExtParam() {
    std::lock_guard<std::mutex> lock(m_extParamMutex);
    return m_extParam;
}

void AlgorithmSystem::setAlgorithmForce(bool force) {
    std::lock_guard<std::mutex> lock(m_extParamMutex);
    m_extParam.forceDetect = force ? 1 : 0;
}

void AlgorithmSystem::setAlgorithmRuntimeParam(int64_t key, float value) {
    for (auto& entry : m_algorithms) {
        if (entry.second->isAlgorithmEnable().algorithmReq.any()) entry.second->setAlgorithmRuntimeParam(key, value);
    }
}

void AlgorithmSystem::setAlgorithmRuntimeParam(int64_t key, const std::vector<int>& value) {
    for (auto& entry : m_algorithms) {
        if (entry.second->isAlgorithmEnable().algorithmReq.any()) entry.second->setAlgorithmRuntimeParam(key, value);
    }
}

void AlgorithmSystem::dispatchMessage(AlgorithmMessage& message) {
    std::lock_guard<std::recursive_mutex> lock(m_algorithmsMutex);
    for (auto& entry : m_algorithms) entry.second->dealMessage(message);
    if (m_algorithmManager) m_algorithmManager->dispatchMessage(message);
}

int AlgorithmSystem::setAlgoPreConfig(uint64_t key, const std::string& value) {
    std::lock_guard<std::mutex> lock(m_preConfigMutex);
    m_preConfigs[key] = value;
    return 0;
}

std::string AlgorithmSystem::getAlgoPreConfig(uint64_t key) {
    std::lock_guard<std::mutex> lock(m_preConfigMutex);
    auto it = m_preConfigs.find(key);
    return it == m_preConfigs.end() ? std::string() : it->second;
}

void AlgorithmSystem::destoryAlgorithm() {
    if (m_flag != 111) VQE_LOG(7, "AlgorithmSystem::destoryAlgorithm m_flag!=111 =%d", m_flag);
    if (m_worker) m_worker->stop();
    std::lock_guard<std::recursive_mutex> lock(m_algorithmsMutex);
    for (auto& entry : m_algorithms) entry.second->allRelease();
    m_algorithms.clear();
    m_changeMessages.clear();
}

void AlgorithmSystem::destoryAlgorithm(const AlgorithmBits& bits) {
    std::lock_guard<std::recursive_mutex> lock(m_algorithmsMutex);
    auto it = m_algorithms.find(bits);
    if (it == m_algorithms.end()) return;
    it->second->allRelease();
    m_algorithms.erase(it);
}

// ---------------------------------------------------------------- images

LustrinEngine::SharePtr<CpuImageBuffer> AlgorithmSystem::allocateImageBuffer(int32_t width, int32_t height,
                                                                             int32_t rotation, int32_t pixelFormat,
                                                                             float scaleX, float scaleY) {
    const uint32_t bytes = byteSize(width, height, pixelFormat);
    if (bytes == 0) {
        VQE_LOG(6, "AlgorithmSystem: no image of %dx%d in format %d", width, height, pixelFormat);
        return nullptr;
    }
    LustrinEngine::SharePtr<CpuImageBuffer> found;
    // Free means nobody but the pool holds it and no frame task still reads it.
    for (auto it = m_imagePool.lower_bound(bytes); it != m_imagePool.end(); ++it) {
        if (it->second->getRefCount() < 2 && it->second->inUseCount < 1) {
            found = it->second;
            break;
        }
    }
    if (!found) {
        // The buffer frees what it owns with std::free, so its pixels come from malloc.
        auto* data = static_cast<uint8_t*>(std::malloc(bytes));
        if (!data) {
            VQE_LOG(6, "AlgorithmSystem: out of memory for an image of %u bytes", bytes);
            return nullptr;
        }
        found = CpuImageBuffer::wrap(data, width, height, pixelFormat);
        if (!found) {
            std::free(data);
            return nullptr;
        }
        m_imagePool.emplace(bytes, found);
    }
    found->width = width;
    found->height = height;
    found->orientation = rotation;
    found->pixelFormat = pixelFormat;
    found->scaleX = scaleX;
    found->scaleY = scaleY;
    found->equalizeScales = false;
    found->ownsData = true;
    found->inUseCount = 1;
    if (m_imagePool.size() > 3) {
        for (auto it = m_imagePool.begin(); it != m_imagePool.end(); ++it) {
            if (it->second->getRefCount() < 2 && it->second.get() != found.get()) {
                m_imagePool.erase(it);
                break;
            }
        }
    }
    return found;
}

void AlgorithmSystem::clearImageBuffers() {
    for (auto it = m_imagePool.begin(); it != m_imagePool.end(); ++it) {
        if (it->second->getRefCount() < 2 && it->second->inUseCount < 1) {
            m_imagePool.erase(it);
            return;
        }
    }
}

LustrinEngine::SharePtr<CpuImageBuffer> AlgorithmSystem::filpImageBuffer(CpuImageBuffer* buffer, int flipCode) {
    if (!buffer || (buffer->pixelFormat != 0 && buffer->pixelFormat != 4)) {
        VQE_LOG(3, "image format only support RGBA8888 or GRAY8");
        return nullptr;
    }
    if (!buffer->data || buffer->width < 1 || buffer->height < 1) return nullptr;
    const int channels = buffer->pixelFormat == 0 ? 4 : 1;
    LustrinEngine::SharePtr<CpuImageBuffer> out =
        CpuImageBuffer::createOwned(buffer->width, buffer->height, channels, buffer->pixelFormat);
    if (!out) return nullptr;
    out->orientation = buffer->orientation;
    out->scaleX = buffer->scaleX;
    out->scaleY = buffer->scaleY;
    const int type = channels == 4 ? CV_8UC4 : CV_8UC1;
    cv::Mat src(buffer->height, buffer->width, type, buffer->data);
    cv::Mat dst(out->height, out->width, type, out->data);
    cv::flip(src, dst, flipCode);
    return out;
}

bool AlgorithmSystem::preProcessTextureToBuffer(uint32_t textureId, CpuImageBuffer* buffer, RenderUtils* ownUtils) {
    if (!buffer || !buffer->data) return false;
    VRC::RenderEngine* engine = nullptr;
    RenderUtils* utils = ownUtils;
    if (utils) {
        engine = utils->getRenderEngine();
    } else {
        if (!m_renderManager) return false;
        engine = m_renderEngine = m_renderManager->getRenderEngine();
        utils = m_renderManager->getRenderUtils();
    }
    if (!engine || !utils || !engine->getRenderDevice()) return false;
    VRC::Viewport viewport(0, 0, buffer->width, buffer->height);
    VRC::Viewport region(0, 0, buffer->width, buffer->height);
    if (buffer->equalizeScales && std::fabs(buffer->scaleX - buffer->scaleY) > 0.001f) {
        if (buffer->scaleX >= buffer->scaleY) {
            viewport.m_width = static_cast<int>(buffer->scaleX * buffer->width / buffer->scaleY);
            buffer->scaleX = buffer->scaleY;
        } else {
            viewport.m_height = static_cast<int>(buffer->scaleY * buffer->height / buffer->scaleX);
            buffer->scaleY = buffer->scaleX;
        }
        region.m_left = (viewport.m_width - buffer->width) / 2;
        region.m_bottom = (viewport.m_height - buffer->height) / 2;
    }
    if (utils->scaleTexture(textureId, viewport) != 0) return false;
    engine->render();
    VRC::RenderDevice* device = engine->getRenderDevice();
    if (buffer->pixelFormat == 4) {
        if (utils->extractGrayChannel() != 0) return false;
        engine->render();
        VRC::Texture* gray = utils->getGrayTexture();
        if (!gray) return false;
        device->readPixels(VRC::Viewport(region.m_left / 4, region.m_bottom, region.m_width / 4, region.m_height),
                           VRC::PF_RGBA8, buffer->data, gray);
    } else {
        device->readPixels(region, VRC::PF_RGBA8, buffer->data, utils->getScaledTexture());
    }
    if (m_pictureEditMode) utils->resetScaleTexBuffer();
    return true;
}

}  // namespace VQE
