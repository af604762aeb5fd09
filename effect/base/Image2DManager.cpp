#include "effect/base/Image2DManager.h"

#include "effect/Features/Base/3DBase/base/res/SkyboxImageProcessor.h"
#include "effect/Features/Base/ImageProcessor.h"
#include "effect/Features/Base/TextureProcessor.h"
#include "effect/base/ImageManager.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "foundation/log/VQELog.h"

namespace VQE {

Image2DManager::Image2DManager(EffectInterface* effectManager) : m_effectManager(effectManager) {
    if (!effectManager) {
        VQE_LOGW("creating image2dmanager without effectmanager!!!");
        return;
    }
    m_imageManager = effectManager->getImageManager();
}

Image2DManager::~Image2DManager() = default;

void Image2DManager::setEffectRootDir(const std::string& dir) {
    m_rootDir = dir;
    if (!m_rootDir.empty() && m_rootDir.back() != '/') m_rootDir += '/';
}

std::vector<std::string> Image2DManager::getAbsPaths(const std::vector<std::string>& paths, int count) const {
    std::vector<std::string> out;
    if (count > 0 && !paths.empty() && paths.front().find("%d") != std::string::npos) {
        const std::string& pattern = paths.front();
        const size_t at = pattern.find("%d");
        out.reserve(count);
        for (int i = 0; i < count; ++i)
            out.push_back(pattern.substr(0, at) + std::to_string(i) + pattern.substr(at + 2));
    } else {
        out = paths;
    }
    if (!out.empty() && out.front().find(m_rootDir) == std::string::npos)
        for (auto& path : out) path = m_rootDir + path;
    return out;
}

void Image2DManager::registerProcessor(const Key& key, ImageBaseProcessor* processor) {
    m_processors[key] = VRC::SharePtr<ImageBaseProcessor>(processor);
}

std::shared_ptr<AnimSeqPlayer> Image2DManager::findSequence(const Key& key) const {
    auto it = m_sequences.find(key);
    return it == m_sequences.end() ? nullptr : it->second;
}

ImageBaseProcessor* Image2DManager::getProcessor(const std::string& key, const std::string& name) const {
    auto it = m_processors.find(Key(key, name));
    return it == m_processors.end() ? nullptr : it->second.get();
}

ImageProcessor* Image2DManager::addProcessor(const std::string& key, const std::string& name, int count,
                                             const std::vector<std::string>& paths, float fps) {
    removeProcessor(key, name);
    auto* processor = new ImageProcessor();
    processor->setTag(key.c_str(), key.c_str(), name.c_str());
    processor->initialize(getAbsPaths(paths, count), fps, m_imageManager);
    registerProcessor(Key(key, name), processor);
    return processor;
}

ImageProcessor* Image2DManager::addProcessor(const std::string& tag, const std::string& key, const std::string& name,
                                             int count, const std::vector<std::string>& paths, float fps,
                                             bool premultiply, int preloadCount) {
    removeProcessor(key, name);
    auto* processor = new ImageProcessor();
    processor->setTag(tag.c_str(), key.c_str(), name.c_str());
    processor->setPremultiplied(premultiply);
    processor->setPreloadCount(preloadCount);
    processor->initialize(getAbsPaths(paths, count), fps, m_imageManager);
    registerProcessor(Key(key, name), processor);
    return processor;
}

SkyboxImageProcessor* Image2DManager::addSkyboxProcessor(const std::string& tag, const std::string& key,
                                                         const std::string& name, int count,
                                                         const std::vector<std::vector<std::string>>& faces,
                                                         float fps, bool premultiply) {
    std::vector<std::vector<std::string>> expanded;
    expanded.reserve(faces.size());
    for (const auto& face : faces) expanded.push_back(getAbsPaths(face, count));
    removeProcessor(key, name);
    auto* processor = new SkyboxImageProcessor();
    processor->setTag(tag.c_str(), key.c_str(), name.c_str());
    processor->initialize(expanded, fps, m_imageManager);
    processor->setPremultiplied(premultiply);
    registerProcessor(Key(key, name), processor);
    return processor;
}

TextureProcessor* Image2DManager::addProcessorTexture(const std::string& tag, const std::string& key,
                                                      const std::string& name, const std::string& renderCacheKey) {
    removeProcessor(key, name);
    auto* processor = new TextureProcessor();
    processor->setTag(tag.c_str(), key.c_str(), name.c_str());
    processor->initialize(renderCacheKey, m_effectManager);
    registerProcessor(Key(key, name), processor);
    return processor;
}

void Image2DManager::addProcessor(const std::string&, const std::string& key, const std::string& name,
                                  const std::shared_ptr<AnimSeqPlayer>& sequence) {
    if (!sequence) return;
    m_sequences[Key(key, name)] = sequence;
}

void Image2DManager::removeProcessor(const std::string& key, const std::string& name) {
    m_processors.erase(Key(key, name));
    m_sequences.erase(Key(key, name));
}

bool Image2DManager::updateProcessorImagePaths(const std::string& key, const std::string& name, int count,
                                               const std::vector<std::string>& paths) {
    ImageBaseProcessor* processor = getProcessor(key, name);
    if (!processor) return false;
    processor->updateImagePaths(getAbsPaths(paths, count));
    return true;
}

bool Image2DManager::setProcessorAnimCallback(const std::string& key, const std::string& name,
                                              AnimEventCallback callback) {
    ImageBaseProcessor* processor = getProcessor(key, name);
    if (!processor) return false;
    processor->setAnimEventCallback(std::move(callback));
    return true;
}

bool Image2DManager::play(const std::string& key, const std::string& name, float loops) {
    ImageBaseProcessor* processor = getProcessor(key, name);
    if (processor) {
        processor->setPlay(loops);
        if (m_effectManager && m_effectManager->isSyncEffect() && m_effectManager->getEffectStartTime() >= 0)
            processor->gotoTimeStamp(m_effectManager->getTimeStamp() - m_effectManager->getEffectStartTime());
    }
    auto sequence = findSequence(Key(key, name));
    if (sequence) {
        sequence->resetAnim();
        sequence->setLoopCount(loops);
        sequence->play();
        sequence->clearHideAtEnd();
        sequence->setVisible(true);
    }
    return processor || sequence;
}

bool Image2DManager::playFromTo(const std::string& key, const std::string& name, int from, int to, float times,
                                bool reverse) {
    auto* processor = dynamic_cast<ImageProcessor*>(getProcessor(key, name));
    if (!processor) return false;
    processor->playFromTo(from, to, times, reverse);
    return true;
}

bool Image2DManager::resume(const std::string& key, const std::string& name, bool resumeIt, uint32_t flags) {
    ImageBaseProcessor* processor = getProcessor(key, name);
    if (processor) resumeIt ? processor->setResume(flags) : processor->setPause(flags);
    auto sequence = findSequence(Key(key, name));
    if (sequence) resumeIt ? sequence->resumeWithFlag(flags) : sequence->pauseWithFlag(flags);
    return processor || sequence;
}

bool Image2DManager::reset(const std::string& key, const std::string& name) {
    ImageBaseProcessor* processor = getProcessor(key, name);
    if (processor) processor->setReset();
    auto sequence = findSequence(Key(key, name));
    if (sequence) {
        sequence->resetAnim();
        sequence->clearHideAtEnd();
    }
    return processor || sequence;
}

bool Image2DManager::appear(const std::string& key, const std::string& name, bool visible) {
    ImageBaseProcessor* processor = getProcessor(key, name);
    if (processor) processor->setAppear(visible);
    auto sequence = findSequence(Key(key, name));
    if (sequence) sequence->setVisible(visible);
    return processor || sequence;
}

bool Image2DManager::setFps(const std::string& key, const std::string& name, float fps) {
    ImageBaseProcessor* processor = getProcessor(key, name);
    if (processor) processor->setFps(fps);
    auto sequence = findSequence(Key(key, name));
    if (sequence) sequence->setFpsRuntime(fps);
    return processor || sequence;
}

bool Image2DManager::setHideWhenPlayEnd(const std::string& key, const std::string& name, bool hide) {
    ImageBaseProcessor* processor = getProcessor(key, name);
    if (processor) processor->setHideWhenPlayEnd(hide);
    return processor || findSequence(Key(key, name));
}

bool Image2DManager::isAppear(const std::string& key, const std::string& name) {
    if (auto sequence = findSequence(Key(key, name))) return sequence->isVisible();
    ImageBaseProcessor* processor = getProcessor(key, name);
    return processor && processor->isAppear();
}

bool Image2DManager::gotoFrame(const std::string& key, const std::string& name, int frame) {
    ImageBaseProcessor* processor = getProcessor(key, name);
    if (processor) processor->gotoFrame(frame);
    return processor != nullptr;
}

bool Image2DManager::gotoTimeStamp(const std::string& key, const std::string& name, double t) {
    ImageBaseProcessor* processor = getProcessor(key, name);
    if (processor) processor->gotoTimeStamp(t);
    return processor != nullptr;
}

bool Image2DManager::setTickByVisibility(const std::string& key, const std::string& name, bool on) {
    ImageBaseProcessor* processor = getProcessor(key, name);
    if (processor) processor->setTickByVisibility(on);
    return processor != nullptr;
}

bool Image2DManager::setRenderCache(const std::string& key, const std::string& name,
                                    const std::string& renderCacheKey) {
    ImageBaseProcessor* processor = getProcessor(key, name);
    if (processor) processor->setResultKey(renderCacheKey);
    return processor != nullptr;
}

VRC::Texture* Image2DManager::getFrame(const std::string& key, const std::string& name, bool flag) {
    ImageBaseProcessor* processor = getProcessor(key, name);
    return processor ? processor->getFrame(flag) : nullptr;
}

void Image2DManager::tick(double seconds) {
    for (auto& entry : m_processors) entry.second->stepBy(seconds);
}

void Image2DManager::stepTo(double t) {
    for (auto& entry : m_processors) entry.second->stepTo(t);
}

void Image2DManager::syncTimeRange(double start, double end) {
    if (end - start <= 0) return;
    for (auto& entry : m_processors) entry.second->setDuration(end - start);
}

void Image2DManager::setImageMemoryLimit(int megabytes) {
    if (m_imageManager) m_imageManager->setMemoryLimit(megabytes);
}

}  // namespace VQE
