#pragma once
// Multi-pass shader effects that package scripts build inside 2D scenes: a
// renderer holds named techniques, each an ordered list of draws; every draw
// is one pass (sources, uniforms, textures, blending) over one vertex set,
// rendered into the view or into one of the renderer's off-screen pipelines,
// whose colour textures later passes of the same frame can sample.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "curve_engine/src/foundation2D/Context2D.h"
#include "curve_engine/src/foundation2D/CurveListener.h"
#include "curve_engine/src/foundation2D/component/Renderer2D.h"
#include "render_core/core/Color.h"
#include "render_core/core/Mat3.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Name.h"
#include "render_core/core/Referenced.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"
#include "render_core/core/Viewport.h"
#include "render_core/framework/geometry/Box2D.h"

namespace VRC {
class RenderEngine;
class RenderObject;
class RenderPipeline;
class RenderPipelineSingleAtt;
class RenderState;
class Texture;
}  // namespace VRC

namespace CurveEngine {

class UniformAutoBinding2D;

// What auto-bound uniforms read for one draw.
class GeneralEffectRenderData : public VRC::Referenced {
public:
    float m_value = 1.0f;
    VRC::Color m_color{0.0f, 0.0f, 0.0f, 0.0f};
    VRC::RenderPipeline* m_pipeline = nullptr;  // the draw's target
    RenderContext2D m_context;
    VRC::Mat4 m_model = VRC::Mat4::IDENTITY;
};

class GeneralEffectUniformAutoBinding : public VRC::ShaderUniform {
public:
    enum AutoBindingType : int32_t {
        RENDER_WIDTH = 1,
        RENDER_HEIGHT = 2,
        RENDER_VALUE = 3,
        CAMERA_WORLD_POS = 4,
        CAMERA_NEAR_FAR = 5,
        RENDER_COLOR = 6,
        MODEL_MATRIX = 7,
        MODEL_VIEW_MATRIX = 8,
        MODEL_VIEW_PROJECTION_MATRIX = 9,
        VIEW_MATRIX = 10,
        INV_VIEW_MATRIX = 11,
        PROJECTION_MATRIX = 12,
        NORMAL_MATRIX = 13,
        NORMAL_WORLD_MATRIX = 14,
    };
    static constexpr int kMaxType = 14;

    static GeneralEffectUniformAutoBinding* create(const VRC::Name& name, AutoBindingType type);
    GeneralEffectUniformAutoBinding(const std::string& name, AutoBindingType type);
    ~GeneralEffectUniformAutoBinding() override;
    GeneralEffectUniformAutoBinding* clone() override;
    void update(const GeneralEffectRenderData* data);
    AutoBindingType getAutoBindingType() const { return m_autoBindingType; }

private:
    AutoBindingType m_autoBindingType;
    // The frame values shared with the sprites' bindings are computed by one of those.
    VRC::SharePtr<UniformAutoBinding2D> m_source;
};

class GeneralEffectPass : public VRC::Referenced {
public:
    explicit GeneralEffectPass(const std::string& name);
    ~GeneralEffectPass() override;

    void setShaderSource(const char* vertex, const char* fragment);
    // Reads both files whole; a file without data leaves the sources as they are.
    void setShaderFilePath(const char* vertexPath, const char* fragmentPath);
    void setBlendFunc(bool enable, int srcFactor, int dstFactor);

    void setUniformBool(const char* name, bool value);
    void setUniformInt(const char* name, int value);
    void setUniformFloat(const char* name, float value);
    void setUniformVec2(const char* name, const VRC::Vec2& value);
    void setUniformVec3(const char* name, const VRC::Vec3& value);
    void setUniformVec4(const char* name, const VRC::Vec4& value);
    void setUniformMat3(const char* name, const VRC::Mat3& value);
    void setUniformMat4(const char* name, const VRC::Mat4& value);
    void setUniformIntArray(const char* name, const std::vector<int>& values);
    void setUniformFloatArray(const char* name, const std::vector<float>& values);
    void setUniformVec2Array(const char* name, const std::vector<VRC::Vec2>& values);
    void setUniformVec3Array(const char* name, const std::vector<VRC::Vec3>& values);
    void setUniformVec4Array(const char* name, const std::vector<VRC::Vec4>& values);
    void setUniformMat3Array(const char* name, const std::vector<VRC::Mat3>& values);
    void setUniformMat4Array(const char* name, const std::vector<VRC::Mat4>& values);
    void setUniformTexture(const char* name, VRC::Texture* texture, int filter1, int filter2, int filter3, int wrap1,
                           int wrap2, int wrap3);
    void setUniformRenderTexture(const char* name, unsigned renderTargetId, int filter1, int filter2, int filter3,
                                 int wrap1, int wrap2, int wrap3);
    // False for a type above 14; true (and nothing added) when the name is taken.
    bool addUniformType(const char* name, int type);
    void updateAutoBindingUniforms(const GeneralEffectRenderData* data);
    void removeUniform(const char* name);
    void clearUniforms();

    const std::string& getName() const;
    VRC::RenderState* getRenderState() const { return m_state.get(); }
    const std::map<std::string, unsigned>& getRenderTextures() const { return m_renderTextures; }
    const std::vector<VRC::SharePtr<GeneralEffectUniformAutoBinding>>& getAutoBindings() const {
        return m_autoBindings;
    }
    const std::string& getVertexSource() const { return m_vertexSource; }
    const std::string& getFragmentSource() const { return m_fragmentSource; }
    bool isDirty() const { return m_dirty; }
    void setDirty(bool dirty) { m_dirty = dirty; }

private:
    template <class T>
    void setUniform(const char* name, const T& value);

    VRC::SharePtr<VRC::RenderState> m_state;
    std::vector<VRC::SharePtr<GeneralEffectUniformAutoBinding>> m_autoBindings;
    std::map<std::string, unsigned> m_renderTextures;
    std::string m_vertexSource;
    std::string m_fragmentSource;
    bool m_dirty = false;
};

class GeneralEffectAttr : public VRC::Referenced {
public:
    GeneralEffectAttr();
    ~GeneralEffectAttr() override;
    void setAttributeArray(const char* name, const std::vector<VRC::Vec2>& data, int usage);
    void setAttributeArray(const char* name, const std::vector<VRC::Vec3>& data, int usage);
    void setAttributeArray(const char* name, const std::vector<VRC::Vec4>& data, int usage);
    void setIndexArray(const std::vector<unsigned int>& data, int usage);
    void setIndexArray(const std::vector<unsigned short>& data, int usage);
    // Numbered as in OpenGL ES; other values draw points.
    void setBeginMode(int mode);
    VRC::RenderObject* getRenderObject() const { return m_renderObject.get(); }
    int getVertexCount() const { return m_vertexCount; }

private:
    VRC::SharePtr<VRC::RenderObject> m_renderObject;
    int m_vertexCount = 0;
};

class GeneralEffectDraw : public VRC::Referenced {
public:
    GeneralEffectDraw(const std::string& name, unsigned renderTargetId);
    ~GeneralEffectDraw() override;
    const std::string& getName() const { return m_name; }
    GeneralEffectPass* getPass() const { return m_pass.get(); }
    GeneralEffectAttr* getAttr() const { return m_attr.get(); }
    unsigned getRenderTargetId() const { return m_renderTargetId; }
    void setRenderTargetId(unsigned id) { m_renderTargetId = id; }
    bool isEnable() const { return m_enable; }
    void setEnable(bool enable) { m_enable = enable; }

private:
    VRC::SharePtr<GeneralEffectPass> m_pass;
    VRC::SharePtr<GeneralEffectAttr> m_attr;
    unsigned m_renderTargetId;
    bool m_enable = true;
    std::string m_name;
};

class GeneralEffectTechnique : public VRC::Referenced {
public:
    explicit GeneralEffectTechnique(const std::string& name) : m_name(name) {}
    ~GeneralEffectTechnique() override;
    // The draw of that name (its target kept), else a new one appended.
    GeneralEffectDraw* addDraw(const char* name, unsigned renderTargetId);
    GeneralEffectDraw* getDraw(const char* name) const;
    void removeDraw(const char* name);
    void clearDraws() { m_draws.clear(); }
    const std::string& getName() const { return m_name; }
    const std::vector<VRC::SharePtr<GeneralEffectDraw>>& getDraws() const { return m_draws; }

private:
    std::vector<VRC::SharePtr<GeneralEffectDraw>> m_draws;
    std::string m_name;
};

// An off-screen colour target (and optional depth), of a fixed size or a
// fraction of the view's viewport, built on first use after each change.
class GeneralEffectRenderPipeline : public VRC::Referenced {
public:
    GeneralEffectRenderPipeline(unsigned width, unsigned height, int pixelFormat, bool depth);
    GeneralEffectRenderPipeline(const VRC::Vec2& scale, int pixelFormat, bool depth);
    ~GeneralEffectRenderPipeline() override;

    void setOriginViewport(const VRC::Viewport& viewport);
    // Null when nothing can be built (no size yet, or a zero-area size).
    VRC::RenderPipelineSingleAtt* getRenderPipeline(VRC::RenderEngine* engine);
    void setClearColor(float r, float g, float b, float a) { m_clearColor = VRC::Color(r, g, b, a); }
    void setClearDepth(float depth) { m_clearDepth = depth; }
    void setClearType(unsigned type) { m_clearType = type; }
    unsigned getWidth() const { return m_width; }
    unsigned getHeight() const { return m_height; }
    bool isDirty() const { return m_dirty; }

private:
    void applyClearValues();

    bool m_dirty;
    bool m_depth;
    int m_sizeMode;
    VRC::Color m_clearColor{0.0f, 0.0f, 0.0f, 0.0f};
    float m_clearDepth = 0.0f;
    unsigned m_clearType = 1;
    unsigned m_width;
    unsigned m_height;
    int m_pixelFormat;
    VRC::Vec2 m_scale{1.0f, 1.0f};
    VRC::Viewport m_originViewport;
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> m_pipeline;
};

class GeneralEffectRenderer : public Renderer2D, public CurveListener {
    CURVE_CLASS_NAMES("GeneralEffectRenderer", "GeneralEffectRenderer")

public:
    GeneralEffectRenderer();
    ~GeneralEffectRenderer() override;

    void onRender(const RenderContext2D& context) override;
    void onNotify() override {}
    virtual void onUpdate(const FrameContext2D&) {}

    GeneralEffectTechnique* addTechnique(const char* name);
    GeneralEffectTechnique* getTechnique(const char* name) const;
    void removeTechnique(const char* name);
    void clearTechniques() { m_techniques.clear(); }
    void setActiveTechnique(const char* name) { m_activeTechnique = name ? name : ""; }
    GeneralEffectTechnique* getActiveTechnique() const;

    void addRenderPipeline(unsigned id, unsigned width, unsigned height, int pixelFormat, bool depth);
    void addScreenRenderPipeline(unsigned id, const VRC::Vec2& scale, int pixelFormat, bool depth);
    // Null, leaving an empty entry for `id`, when there is none.
    GeneralEffectRenderPipeline* getRenderPipeline(unsigned id);
    void removeRenderPipeline(unsigned id) { m_pipelines.erase(id); }
    bool hasPipelineEntry(unsigned id) const { return m_pipelines.count(id) != 0; }

    void setZOrder(unsigned order) { m_zOrder = order; }
    int getZOrder() const;
    void setColor(const VRC::Color& color) { m_renderData->m_color = color; }
    const VRC::Color& getColor() const { return m_renderData->m_color; }

    void setBoundingBoxVerts(const std::vector<VRC::Vec2>& verts);
    const VRC::Box2D& getBoundingbox();

private:
    std::map<std::string, VRC::SharePtr<GeneralEffectTechnique>> m_techniques;
    std::string m_activeTechnique;
    std::map<unsigned, VRC::SharePtr<GeneralEffectRenderPipeline>> m_pipelines;
    unsigned m_zOrder = 0;
    VRC::SharePtr<GeneralEffectRenderData> m_renderData;
    VRC::Box2D m_boundingBox;
    bool m_boundingBoxDirty = false;
    std::vector<VRC::Vec2> m_boundingBoxVerts;
};

}  // namespace CurveEngine
