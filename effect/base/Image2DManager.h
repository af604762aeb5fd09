#pragma once
// The registry of an effect's image-sequence players, each known by an owner
// key (as a rule the feature's tag) and a name.  Callers create, replace and
// remove players, steer their playback and fetch their current frames; the
// effect advances all of them with its clock.  Scene-engine frame sequences
// can be registered under the same kind of key through AnimSeqPlayer (the
// scene engine's effect layer adapts its sequence component to it).
//
// Relative image paths are put behind the effect's root directory.
// Frame thread only; nothing is locked.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effect/Features/Base/ImageBaseProcessor.h"
#include "effect/effect_framework/luasystem/BaseLuaObject.h"
#include "render_core/core/SharePtr.h"

namespace VQE {

class EffectInterface;
class ImageManager;
class ImageProcessor;
class SkyboxImageProcessor;
class TextureProcessor;

// What the manager drives of a scene-engine frame sequence.
class AnimSeqPlayer {
public:
    virtual ~AnimSeqPlayer() = default;
    virtual void resetAnim() = 0;
    virtual void setLoopCount(float loops) = 0;
    virtual void play() = 0;
    virtual void resumeWithFlag(uint32_t flags) = 0;
    virtual void pauseWithFlag(uint32_t flags) = 0;
    virtual void setFpsRuntime(float fps) = 0;
    // Shows or hides the entity and clears the hide-at-end mark.
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
    virtual void clearHideAtEnd() = 0;
};

// Scripts reach the manager as "Image2DManager": the effect's own manager
// without ownership (cut loose when it goes), or one a script made and owns.
class Image2DManager : public BaseLuaObject {
public:
    using Key = std::pair<std::string, std::string>;

    // The effect manager may be null: the manager then has no image cache.
    explicit Image2DManager(EffectInterface* effectManager);
    ~Image2DManager() override;

    const char* getClassName() const override { return "Image2DManager"; }
    Image2DManager(const Image2DManager&) = delete;
    Image2DManager& operator=(const Image2DManager&) = delete;

    void setEffectRootDir(const std::string& dir);
    const std::string& getEffectRootDir() const { return m_rootDir; }
    ImageManager* getImageManager() const { return m_imageManager; }

    ImageProcessor* addProcessor(const std::string& key, const std::string& name, int count,
                                 const std::vector<std::string>& paths, float fps);
    ImageProcessor* addProcessor(const std::string& tag, const std::string& key, const std::string& name, int count,
                                 const std::vector<std::string>& paths, float fps, bool premultiply,
                                 int preloadCount);
    // A sky-box player over six face lists, each expanded as addProcessor
    // expands its paths.
    SkyboxImageProcessor* addSkyboxProcessor(const std::string& tag, const std::string& key, const std::string& name,
                                             int count, const std::vector<std::vector<std::string>>& faces, float fps,
                                             bool premultiply);
    TextureProcessor* addProcessorTexture(const std::string& tag, const std::string& key, const std::string& name,
                                          const std::string& renderCacheKey);
    void addProcessor(const std::string& tag, const std::string& key, const std::string& name,
                      const std::shared_ptr<AnimSeqPlayer>& sequence);
    void removeProcessor(const std::string& key, const std::string& name);
    bool updateProcessorImagePaths(const std::string& key, const std::string& name, int count,
                                   const std::vector<std::string>& paths);
    bool setProcessorAnimCallback(const std::string& key, const std::string& name, AnimEventCallback callback);

    bool play(const std::string& key, const std::string& name, float loops);
    bool playFromTo(const std::string& key, const std::string& name, int from, int to, float times, bool reverse);
    bool resume(const std::string& key, const std::string& name, bool resume, uint32_t flags);
    bool reset(const std::string& key, const std::string& name);
    bool appear(const std::string& key, const std::string& name, bool visible);
    bool setFps(const std::string& key, const std::string& name, float fps);
    bool setHideWhenPlayEnd(const std::string& key, const std::string& name, bool hide);
    bool isAppear(const std::string& key, const std::string& name);
    bool gotoFrame(const std::string& key, const std::string& name, int frame);
    bool gotoTimeStamp(const std::string& key, const std::string& name, double t);
    bool setTickByVisibility(const std::string& key, const std::string& name, bool on);
    bool setRenderCache(const std::string& key, const std::string& name, const std::string& renderCacheKey);
    VRC::Texture* getFrame(const std::string& key, const std::string& name, bool flag);
    ImageBaseProcessor* getProcessor(const std::string& key, const std::string& name) const;

    void tick(double seconds);
    void stepTo(double t);
    void syncTimeRange(double start, double end);
    void setImageMemoryLimit(int megabytes);

    // Expands "%d" patterns (count > 0) and puts the root directory in front.
    std::vector<std::string> getAbsPaths(const std::vector<std::string>& paths, int count) const;

private:
    void registerProcessor(const Key& key, ImageBaseProcessor* processor);
    std::shared_ptr<AnimSeqPlayer> findSequence(const Key& key) const;

    std::map<Key, VRC::SharePtr<ImageBaseProcessor>> m_processors;
    std::string m_rootDir;
    EffectInterface* m_effectManager;
    ImageManager* m_imageManager = nullptr;
    std::map<Key, std::shared_ptr<AnimSeqPlayer>> m_sequences;
};

}  // namespace VQE
