#pragma once
// Full-screen shader passes over a filter's input: the base of the beauty,
// reshape, hair-colour, matting and similar filters.
//
// The filter owns a render state (program, uniforms, samplers) and draws the
// class's full-screen quad.  Programs are named "<class name>: <tag>", so
// filters of one class and tag share one program.  Uniform setters do nothing
// before the render state exists (that is, before initialize()).  Frame
// thread only.

#include <mutex>
#include <string>
#include <vector>

#include "effect/effect_framework/protocol/VQEFilter.h"

namespace VRC {
class Mat3;
class Mat4;
class Vec2;
class Vec3;
class Vec4;
}  // namespace VRC

namespace VQE {

class VQEImageProcessFilter : public VQEFilter {
public:
    static const char* const kDefaultVertexShader;
    static const char* const kDefaultFragmentShader;
    // The quad: four corners, their texture coordinates and two triangles.
    static const std::vector<VRC::Vec3>& vertexList();
    static const std::vector<VRC::Vec2>& uvList();
    static const std::vector<unsigned short>& indexList();

    VQEImageProcessFilter();
    ~VQEImageProcessFilter() override;

    // Builds the program from the filter's sources (defaults for missing ones).
    virtual void initialize();
    virtual void initializeExtraConfiguration() {}
    // False skips the draw of this frame.
    virtual bool prepareDraw(VRC::CBundle&) { return true; }

    void initialize(const std::string& vertexSource, const std::string& fragmentSource);
    void initialize(const char* vertexSource, const char* fragmentSource) {
        initialize(std::string(vertexSource ? vertexSource : ""), std::string(fragmentSource ? fragmentSource : ""));
    }
    void initializeWithFragmentShaderString(const std::string& fragmentSource) {
        initialize(kDefaultVertexShader, fragmentSource);
    }
    void initializeWithVertexShaderString(const std::string& vertexSource) {
        initialize(vertexSource, kDefaultFragmentShader);
    }
    bool isInitialized() const { return m_initialized; }
    std::string getProgramName() const { return m_className + ": " + m_tag; }
    VRC::RenderState* getRenderState() const { return m_renderState.get(); }

    void setInteger(int32_t value, const std::string& name);
    void setFloat(float value, const std::string& name);
    void setSize(const VRC::Vec2& value, const std::string& name);
    void setPoint(const VRC::Vec2& value, const std::string& name);
    void setFloatVec3(const VRC::Vec3& value, const std::string& name);
    void setFloatVec4(const VRC::Vec4& value, const std::string& name);
    void setIntegerArray(const int32_t* values, int32_t count, const std::string& name);
    void setFloatArray(const float* values, int32_t count, const std::string& name);
    void setPointArray(const VRC::Vec2* values, int32_t count, const std::string& name);
    void setFloatVec4Array(const VRC::Vec4* values, int32_t count, const std::string& name);
    void setMatrix3f(const VRC::Mat3& value, const std::string& name);
    void setMatrix4f(const VRC::Mat4& value, const std::string& name);
    void setBackgroundColor(float r, float g, float b, float a);

    bool draw(VRC::CBundle& bundle) override;

protected:
    bool validDraw();
    void updateFirstTextureSampler();
    // Points the sampler `name` at `texture`, adding it the first time.
    void updateSampler(const char* name, VRC::Texture* texture, bool& added);
    void ensureVertexSource();
    void sendRenderCommand();

    std::string m_vertexShader;
    std::string m_fragmentShader;
    std::mutex m_mutex;
    bool m_firstSamplerAdded = false;

private:
    template <class T>
    void setUniformValue(const std::string& name, const T& value);
    template <class T>
    void setUniformArray(const std::string& name, const T* values, int32_t count);
};

// Waits for inputs 0 and 1 of a frame; draws once both arrived.
class VQEImageProcessTwoInputFilter : public VQEImageProcessFilter {
public:
    VQEImageProcessTwoInputFilter();
    void setInputTexture(VRC::Texture* texture, int32_t index) override;
    void processNewFrame(VRC::CBundle& bundle, int32_t index) override;
    bool draw(VRC::CBundle& bundle) override;

protected:
    VRC::SharePtr<VRC::Texture> m_secondInputTexture;
    bool m_gotFirstInput = false;
    bool m_gotSecondInput = false;
    bool m_secondSamplerAdded = false;
};

// Waits for inputs 0, 1 and 2 of a frame.
class VQEImageProcessThreeInputFilter : public VQEImageProcessTwoInputFilter {
public:
    VQEImageProcessThreeInputFilter();
    void setInputTexture(VRC::Texture* texture, int32_t index) override;
    void processNewFrame(VRC::CBundle& bundle, int32_t index) override;
    bool draw(VRC::CBundle& bundle) override;

protected:
    VRC::SharePtr<VRC::Texture> m_thirdInputTexture;
    bool m_gotThirdInput = false;
    bool m_thirdSamplerAdded = false;
};

}  // namespace VQE
