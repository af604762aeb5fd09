#pragma once
// The base of every makeup part filter (lips, brows, eyes, lashes, pupils,
// masks, mouth, teeth, blend layer, points).
//
// The makeup filter owns the parts, keeps them in ascending zPosition and on
// every frame asks each whether it is excluded, shown and has anything to
// draw, then lets it draw all faces through the frame's ping-pong buffer.
// The base holds the part's identity, its render-core objects, links to what
// the makeup filter shares with all parts (engine, standard face, package
// folder, copy filter; none owned), the named intensity, opacity and
// exclusion tables, and the players of the part's image sequences.
//
// Every intensity key is a prefix followed by the part's zPosition in
// decimal ("BrowIntensity" and 3 give BrowIntensity3); the base answers for
// whatever key it is given.
//
// Threads: everything runs on the frame thread.  The makeup filter collects
// changes from other threads and hands them over inside its draw; the table
// setters still take m_mutex, the readers do not.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/filter/BufferedTextureV2.h"
#include "effect/Features/FaceMakeupV2/parser/FaceMakeupV2Params.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Viewport.h"

namespace VRC {
class CBundle;
class RenderCommand;
class RenderEngine;
class RenderObject;
class RenderPipeline;
class RenderState;
class Texture;
class VertexIndexSource;
}  // namespace VRC

namespace VQE {

class BackgroundV2Filter;
class FaceBaseV2Param;
class ImageBaseProcessor;

class MakeupBaseV2Filter {
public:
    using FaceList = std::vector<std::unique_ptr<FaceBaseV2Param>>;

    MakeupBaseV2Filter();
    virtual ~MakeupBaseV2Filter();
    MakeupBaseV2Filter(const MakeupBaseV2Filter&) = delete;
    MakeupBaseV2Filter& operator=(const MakeupBaseV2Filter&) = delete;

    virtual void setMakeupV2Flag(bool flag) { m_rtTextureFlag = flag; }
    // Called at the start of every draw: true at once when initialised, false
    // without an engine; otherwise builds the part's programs and targets.
    virtual bool initialize(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                            FaceBaseV2Param* face) = 0;
    // Draws one face; true when it wrote the buffer's output texture.
    virtual bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
                      BufferedTextureV2* buffer, int faceIndex) = 0;
    // Draws faces 0 .. faceCount - 1 in order; the OR of their results.
    virtual bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, const FaceList& faces,
                      int faceCount, BufferedTextureV2* buffer);
    virtual void setIntensity(float& value);
    virtual void setIntensityMap(const std::map<std::string, float>& values);
    virtual void setActiveIntensity(const std::string& name, float value);
    virtual void setOpacity(const std::string& name, const std::vector<float>& values);
    virtual void setExclusive(const std::string& name, bool flag);
    virtual void clearExclusive();
    virtual void setFirstTexture(const VRC::SharePtr<VRC::Texture>& texture);
    virtual bool play();
    virtual bool playClip(float loops);
    virtual bool playClipFromTo(int from, int to, float loops, bool reverse);
    virtual bool pause();
    virtual bool seek(int resourceType, unsigned frame);
    virtual bool show();
    virtual bool hide();
    virtual bool isFrameEnd(int) { return false; }
    virtual bool setHideWhenPlayEnd(bool hide);
    virtual bool isPlay() { return m_isPlay; }
    virtual bool isShow() { return m_isShow; }
    virtual bool isInit() { return m_isInit; }
    // Sets the float uniform of the part's render state, adding it when absent.
    virtual void updateFloat(float value, const char* name);
    // 0 without a state, without the uniform, or for a uniform of another kind.
    virtual float getFloat(const char* name);
    // True when the part has nothing to draw this frame.
    virtual bool getIntensityIsZeroFlag(int zPosition, int faceCount) = 0;
    // True when the part is excluded.
    virtual bool checkExclusiveFlag(int zPosition) = 0;
    // A false answer makes the part skip its draw.
    virtual bool updateTexture(const VRC::CBundle&, const MakeupV2::makeup_base_param*, FaceBaseV2Param*) {
        return true;
    }

    void attachMakeupSharedObject(VRC::RenderEngine* engine, FaceBaseV2Param* standardFace,
                                  const std::string& resourcePath, BackgroundV2Filter* background);
    // Takes a reference to the player (replacing the one of that type).
    void setSequenceProcessor(MakeupV2::ResourcesType type, ImageBaseProcessor* processor);
    ImageBaseProcessor* getSequenceProcessor(MakeupV2::ResourcesType type) const;

    // A width x height RGBA8 texture named `name`, from the reuse pool (and
    // marked occupied) or newly made; null without an engine or for an empty size.
    VRC::SharePtr<VRC::Texture> createEmptyTexture(int width, int height, const std::string& name, bool fromPool);
    // A command drawing `mesh` into `target` (made when null) through the
    // program name + "_program" (made once, then reused); null on failure.
    VRC::SharePtr<VRC::RenderCommand> createRenderCmd(const VRC::Viewport& viewport, const std::string& name,
                                                     VRC::SharePtr<VRC::Texture>& target,
                                                     const VRC::SharePtr<VRC::VertexIndexSource>& mesh,
                                                     const std::string& vertexSource,
                                                     const std::string& fragmentSource, bool fromPool);
    static void addSampler(VRC::RenderCommand& command, const std::string& name,
                           const VRC::SharePtr<VRC::Texture>& texture);
    static void addUniform(VRC::RenderCommand& command, const std::string& name, const VRC::Mat4& value);

    // Per-vertex opacities of faceCount faces of verticesPerFace vertices:
    // face i takes stored value i, faces without a value 1.0.  Without an
    // entry for the key the first outCount values are 1.0.  `out` is sized
    // to what is written.
    void updateOpacityAttr(const std::string& key, int faceCount, int verticesPerFace, std::vector<float>& out,
                           int outCount);
    // One face's vertices: the stored value of faceIndex, or 1.0.
    void updateOpacityAttr(const std::string& key, int unused, int faceIndex, int vertexCount,
                           std::vector<float>& out, int unusedCount);
    // True when the active intensity of the key is zero, or every opacity of
    // the first max(1, min(faceCount, length)) faces is zero.
    bool checkIntensityMap(const std::string& key, int faceCount);
    // True when face faceIndex's opacity under the key is zero.
    bool checkOpacityMap(const std::string& key, int faceIndex);

    // The map from face-image pixels (0..width, 0..height) to clip space.
    static VRC::Mat4 pixelToClip(float width, float height);

    const std::string& getType() const { return m_type; }
    void setType(const std::string& type) { m_type = type; }
    int32_t getZPosition() const { return m_zPosition; }
    void setZPosition(int32_t z) { m_zPosition = z; }
    void setViewport(const VRC::Viewport& viewport) { m_viewport = viewport; }
    const std::string& getClassName() const { return m_className; }
    VRC::RenderState* getRenderState() const { return m_renderState.get(); }
    float getIntensityValue() const { return m_intensity; }
    const std::map<std::string, float>& getIntensityMap() const { return m_intensityMap; }
    const std::map<std::string, float>& getActiveIntensityMap() const { return m_activeIntensityMap; }
    const std::map<std::string, std::vector<float>>& getOpacityMap() const { return m_opacityMap; }
    const std::map<std::string, bool>& getExclusiveMap() const { return m_exclusiveMap; }
    bool hasIntensityMap() const { return m_hasIntensityMap; }

protected:
    // Whether the part has nothing to draw under the key: never while both
    // the active-intensity and the opacity tables are empty, otherwise
    // checkIntensityMap.
    bool intensityIsZero(const std::string& key, int faceCount);
    // The flag stored under the key (false when absent).
    bool exclusiveFlag(const std::string& key) const;

    std::string m_type;
    int32_t m_zPosition = 0;
    VRC::Viewport m_viewport;
    VRC::SharePtr<VRC::RenderState> m_renderState;
    VRC::SharePtr<VRC::RenderPipeline> m_renderPipeline;
    VRC::SharePtr<VRC::RenderObject> m_renderObject;
    VRC::RenderEngine* m_renderEngine = nullptr;
    FaceBaseV2Param* m_standardFace = nullptr;
    VRC::SharePtr<VRC::Texture> m_firstTexture;
    std::string m_resourcePath;
    BackgroundV2Filter* m_background = nullptr;
    bool m_isInit = false;
    std::string m_className = "MakeupBaseV2Filter";
    float m_intensity = 0.f;
    bool m_hasIntensityMap = false;
    std::map<std::string, float> m_intensityMap;
    std::map<std::string, float> m_activeIntensityMap;
    std::mutex m_mutex;
    std::map<std::string, std::vector<float>> m_opacityMap;
    std::map<std::string, bool> m_exclusiveMap;
    std::map<MakeupV2::ResourcesType, VRC::SharePtr<ImageBaseProcessor>> m_sequenceProcessors;
    bool m_isPlay = false;
    bool m_isShow = true;
    bool m_rtTextureFlag = false;
};

}  // namespace VQE
