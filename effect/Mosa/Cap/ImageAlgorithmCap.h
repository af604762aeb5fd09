#pragma once
// Detection on images that are not the live camera frame: a CPU buffer from
// the app or a still image.  The capability owns an algorithm system and an
// algorithm graph manager of its own, each made through a factory so that
// tests can hand in recording ones, and keeps every result per caller-chosen
// result name and per requirement, both as a script object and as a native
// record, until it is cleared.  Every image runs through the graph first;
// the algorithm system runs what the graph left over.

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include <unordered_map>

#include "effect/base/CpuImageBuffer.h"
#include "effect/base/VqeAlgorithmArrayExtParam.h"
#include "effect/base/VqeRequirement.h"

class BaseLuaObject;
namespace VRC {
class CBundle;
class Texture;
}
class ResourceFinder;
namespace VQS {
class VqeEventSystem;
}
struct algorithm_internal_result_st;
namespace LustrinEngine {
class LEAlgorithmManager;
}

namespace VQE {

class AlgorithmManagerInterface;
class AlgorithmSystemInterface;
class EffectManager;

// A CPU image handed to the graph path.
struct ImageCapBuffer {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pixelFormat = 0;  // vqe_pixel_format
    int32_t orientation = 0;  // vqe_rotate_type
};

// A front and a back CPU image: the frame thread fills the back one and
// swaps while any thread reads the front one.
class BufferedCpuImageBuffer {
public:
    using Ref = LustrinEngine::SharePtr<CpuImageBuffer>;
    BufferedCpuImageBuffer(Ref front, Ref back) : m_front(std::move(front)), m_back(std::move(back)) {}

    Ref getFrontBuffer() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_front;
    }
    Ref getBackBuffer() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_back;
    }
    void swap() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::swap(m_front, m_back);
    }
    void clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_front = Ref();
        m_back = Ref();
    }

private:
    std::mutex m_mutex;
    Ref m_front;
    Ref m_back;
};

// Requirement bits of a text of binary digits read from its last character
// backwards: '1' sets the bit, anything else leaves it clear, reading stops
// at the first 'x'.  Digits beyond bit 127 are ignored.
std::bitset<128> parseRequirementText(const std::string& text);
// The 128-character binary form of the bits, most significant bit first.
std::string requirementResultKey(const std::bitset<128>& bits);

class ImageAlgorithmCap {
public:
    using AlgorithmSystemFactory = std::function<std::unique_ptr<AlgorithmSystemInterface>()>;
    // Given the effect manager the graph works for (may be null).
    using AlgorithmManagerFactory = std::function<std::unique_ptr<AlgorithmManagerInterface>(EffectManager*)>;

    // The algorithm system is made by the factory at init (none: no
    // detection).  The graph manager is the real one unless a factory is
    // set; without an effect manager the default makes none.
    explicit ImageAlgorithmCap(EffectManager* effectManager = nullptr, AlgorithmSystemFactory factory = {});
    ~ImageAlgorithmCap();
    ImageAlgorithmCap(const ImageAlgorithmCap&) = delete;
    ImageAlgorithmCap& operator=(const ImageAlgorithmCap&) = delete;

    void setAlgorithmSystemFactory(AlgorithmSystemFactory factory) { m_factory = std::move(factory); }
    bool hasAlgorithmSystemFactory() const { return static_cast<bool>(m_factory); }
    void setAlgorithmManagerFactory(AlgorithmManagerFactory factory) { m_managerFactory = std::move(factory); }
    // The instance whose live results and input size the capability reads.
    void attachEffectManager(EffectManager* effectManager) { m_effectManager = effectManager; }
    // Makes a new algorithm system and graph manager (dropping any older
    // ones) and initialises them; the system's answer.
    int init(const std::string& modelDir, VQS::VqeEventSystem* eventSystem = nullptr);
    // Destroys the algorithms and drops the algorithm system and the graph manager.
    void release();
    AlgorithmSystemInterface* algorithmSystem() const { return m_algorithmSystem.get(); }
    AlgorithmManagerInterface* algorithmManager() const { return m_algorithmManager.get(); }
    // The scene engine's photo algorithm manager the graph publishes into
    // (taken at init when the graph is active; null otherwise).
    LustrinEngine::LEAlgorithmManager* photoAlgorithmManager() const { return m_photoAlgorithmManager; }

    // ---- Graph path.  Runs the graph on the image for the requirement and
    // removes from the requirement the bits the graph served, so that the
    // caller's algorithm system runs only the rest.  A graph file in
    // algGraphConfigPath of the parameters joins the graph.  An image format
    // the graph does not take (other than RGBA, BGRA, BGR, RGB, GRAY) is
    // logged and runs nothing.  useLiveAlgorithmManager: the results go to
    // the scene engine's live algorithm manager for this run.
    void processZaskAlgorithm(const ImageCapBuffer& image, VqeRequirement& requirement, VRC::CBundle& bundle,
                              const VqeAlgorithmArrayExtParam& extParam, int32_t pipelineIndex,
                              bool useLiveAlgorithmManager);
    // Brings the graph in line with the requirement without an image and
    // removes the bits it serves from the requirement.
    void refreshZaskAlgorithm(VqeRequirement& requirement, const VqeAlgorithmArrayExtParam& extParam);
    // Lets the graph drop its nodes.
    void destroyZaskAlgorithm();
    // The sticker tags of the effect manager's own graph, copied into this one's A/B switches.
    void syncZaskABConfig();

    // ---- Live-frame results, read from the effect manager's algorithm system.
    BaseLuaObject* getVideoFrameAlgorithmResult(const std::string& name, const std::bitset<128>& bits);
    BaseLuaObject* getVideoFrameAlgorithmResult(const std::string& name, const std::string& requirementText);
    BaseLuaObject* getVideoFrameAlgorithmResult(const std::string& name, int bitIndex);

    // ---- Named-buffer run ("face", "sky", "hair", "petdogface",
    // "petcatface", "petallface").  -10 without an algorithm system, -47 for
    // null pixels or a non-positive size, 0 for an unknown name; otherwise
    // the algorithm system's answer, with the detected count in outCount.
    int32_t algorithmImageBuffer(int32_t width, int32_t height, const uint8_t* pixels, int32_t orientation,
                                 const char* algorithmName, int32_t* outCount, int32_t pixelFormat,
                                 double timestamp);

    // ---- Still-image runs.
    void processImageAlgorithm(const uint8_t* pixels, int32_t width, int32_t height,
                               const std::string& requirementText, int32_t pixelFormat, uint64_t algorithmParam,
                               int32_t orientation, float scale, const std::string& resultName);
    // A still image file: RGBA8, RGB8 and BGRA8 images run at scale 1.0;
    // a file that does not load or has another format runs nothing.
    void processImageWithAlgorithm(const std::string& imagePath, const std::string& requirementText,
                                   uint64_t algorithmParam, int32_t orientation, const std::string& resultName);
    void processImageWithPhotoAlgorithm(const std::string& resultName, const std::string& imagePath,
                                        int32_t orientation);
    // A texture (RGBA8 or RGB8) scaled on the GPU by `scale` and read back as
    // RGBA, then run as a still image (or with the photo algorithm).  Nothing
    // happens for a scale below 0.01 (negative included), an empty scaled
    // size or without a render manager in the current context.
    void processTextureWithAlgorithm(VRC::Texture* texture, const std::string& requirementText,
                                     uint64_t algorithmParam, int32_t orientation, float scale,
                                     const std::string& resultName);
    void processTextureWithPhotoAlgorithm(const std::string& resultName, VRC::Texture* texture, int32_t orientation,
                                          float scale);
    // The general-effect filter's CPU pass on the live frame (RGBA): the
    // algorithm system runs the parameters' requirement, forced when
    // forceDetect is set, and publishes into the bundle.
    int processImageAlgoSys(int32_t width, int32_t height, const uint8_t* pixels, int32_t orientation,
                            const VqeAlgorithmArrayExtParam& extParam, VRC::CBundle& bundle);

    // ---- Render-target copy: the render-cache texture under the key read
    // back into the back buffer (size and format of the first call), then
    // front and back swap, also when nothing was drawn.
    void convertRenderTargetToCpuImageBuffer(const std::string& renderCacheKey, int32_t width, int32_t height,
                                             int32_t pixelFormat, int32_t orientation);
    // The front buffer, or null before the first conversion.
    LustrinEngine::SharePtr<CpuImageBuffer> getCpuImageBufferForRead();
    void clearAllocatedCpuImageBuffer();

    // The RGBA copy of the last texture run (null before the first).
    const CpuImageBuffer* scaleBuffer() const { return m_scaleBuffer.get(); }
    // Stored results; a name or requirement never run answers null and
    // leaves the stores as they were.
    BaseLuaObject* getImageAlgorithmResult(const std::string& resultName, const std::string& requirementText) const;
    algorithm_internal_result_st* getImageNativeAlgorithmResult(const std::string& resultName,
                                                                const std::string& requirementText) const;
    void clearImageAlgorithmResult(const std::string& resultName);
    void clearAllImageAlgorithmResults();
    size_t scriptResultNameCount() const { return m_scriptResults.size(); }
    size_t nativeResultNameCount() const { return m_nativeResults.size(); }

    // ---- Photo algorithm: a requirement enabled once, then run on many inputs.
    // Parameters go to the detector running for exactly the bits (when
    // there is one) and to the graph's node of the bits.
    void setPhotoAlgorithmParam(const std::bitset<128>& bits, const std::string& key, const std::string& value);
    void setPhotoAlgorithmParam(int bitIndex, const std::string& key, const std::string& value);
    void setPhotoAlgorithmIntParam(int bitIndex, const std::string& key, int32_t value);
    // The detector's value, or none when no detector runs for the bit.
    std::optional<int32_t> getPhotoAlgorithmIntParam(int bitIndex, const std::string& key);
    void enablePhotoAlgorithm(const VqeRequirement& requirement);
    void enablePhotoAlgorithm(const VqeRequirement& requirement, const VqeAlgorithmArrayExtParam& extParam);
    // As the first form with the matting detector in real-time mode and pet faces not in image mode.
    void enablePhotoAlgorithmWithRealTimeMatting(const VqeRequirement& requirement);
    void disablePhotoAlgorithm();
    const VqeAlgorithmArrayExtParam& photoExtParam() const { return m_photoExtParam; }
    // Runs with the photo parameters of the last enable, whatever ran on the
    // capability's algorithm system since.
    void processBufferWithPhotoAlgorithm(const std::string& resultName, const uint8_t* pixels, int32_t width,
                                         int32_t height, int32_t pixelFormat, int32_t orientation);
    // Nothing happens for a null image or one without pixels.
    void processCpuImageBufferWithPhotoAlgorithm(const std::string& resultName, const CpuImageBuffer* image);
    BaseLuaObject* getPhotoAlgorithmResultByBitIndex(const std::string& resultName, int bitIndex) const;
    algorithm_internal_result_st* getPhotoNativeAlgorithmResultByBitIndex(const std::string& resultName,
                                                                          int bitIndex) const;

    // The extra parameters every still-image run starts from.
    static void applyStillImageSettings(VqeAlgorithmArrayExtParam& param, bool petImageMode, bool nonRealTimeMatting);

private:
    template <typename T>
    using ResultMap = std::unordered_map<std::string, std::unordered_map<std::string, std::shared_ptr<T>>>;

    // Stores copies of the record under the name and the key of the bits.
    void storeResult(const std::string& name, const std::bitset<128>& bits, const algorithm_internal_result_st& record);
    void generateAlgorithmResult(const std::string& name, const std::bitset<128>& bits);
    template <typename T>
    static T* lookup(const ResultMap<T>& map, const std::string& name, const std::string& key);

    // The graph configuration of the parameters' graph file (flag: the
    // manager's third argument when there is a file).
    void refreshGraphConfig(const VqeRequirement& requirement, const VqeAlgorithmArrayExtParam& extParam,
                            bool flagWithFile);
    // Graph, then the algorithm system with the requirement the graph left.
    void applyPhotoParam(const VqeRequirement& requirement);
    // The effect manager's graph pipeline of the frame (0 without one).
    int32_t livePipelineIndex() const;
    // The algorithm system hands its attached effect manager to every
    // detector run: the named-buffer run and the live CPU pass go with the
    // instance's effect manager, the other runs without one.
    void passEffectManager(bool pass);
    // Detaches and drops the graph manager, then the algorithm system.
    void dropAlgorithmSide();

    EffectManager* m_effectManager = nullptr;
    AlgorithmSystemFactory m_factory;
    AlgorithmManagerFactory m_managerFactory;
    std::shared_ptr<ResourceFinder> m_finder;
    std::unique_ptr<AlgorithmSystemInterface> m_algorithmSystem;
    std::unique_ptr<AlgorithmManagerInterface> m_algorithmManager;
    LustrinEngine::LEAlgorithmManager* m_photoAlgorithmManager = nullptr;
    // The 4-byte copy of a 3-byte image the graph reads (kept across calls).
    std::vector<uint8_t> m_graphPixels;
    // Scales the texture into the scale buffer; false when nothing was read.
    bool scaleTextureToBuffer(VRC::Texture* texture, int32_t orientation, float scale);
    LustrinEngine::SharePtr<CpuImageBuffer> m_scaleBuffer;
    LustrinEngine::SharePtr<CpuImageBuffer> m_renderTargetFront;
    LustrinEngine::SharePtr<CpuImageBuffer> m_renderTargetBack;
    std::unique_ptr<BufferedCpuImageBuffer> m_bufferedRenderTarget;
    VqeAlgorithmArrayExtParam m_photoExtParam;
    ResultMap<BaseLuaObject> m_scriptResults;
    ResultMap<algorithm_internal_result_st> m_nativeResults;
};

}  // namespace VQE
