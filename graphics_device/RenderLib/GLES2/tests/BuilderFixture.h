#pragma once
// Data records for builder tests: a program with named uniforms and
// attributes, textures that are plain GL records, buffers with GL names.

#include <memory>
#include <string>
#include <vector>

#include "graphics_device/RenderLib/GLES2/GLES2Records.h"

namespace gles_testing {

using namespace LustrinEngine;

class TestTexture : public GL::TextureObject {
public:
    explicit TestTexture(GL::Texture t) : m_t(t) {}
    const GL::Texture& glTexture() const override { return m_t; }
    uint64_t getId() const override { return m_t.name; }
    int getWidth() const override { return 1; }
    int getHeight() const override { return 1; }
    int getDepth() const override { return 1; }
    ImageType getImageType() const override { return ImageType{}; }
    LTGPixelFormat getPixelFormat() const override { return LTGPixelFormat{}; }
    bool isTextureYFlip() const override { return false; }
    bool isRtYFlip() const override { return m_t.rtYFlip; }
    void* getNativeBuffer() const override { return nullptr; }
    RendererType getRendererType() const override { return RendererType{}; }
    GPDevice* getGPDevice() const override { return nullptr; }
    LTGWrapMode getWrapModeU() const override { return m_t.wrapS; }
    LTGWrapMode getWrapModeV() const override { return m_t.wrapT; }
    LTGWrapMode getWrapModeW() const override { return m_t.wrapT; }
    LTGFilterMode getFilterModeMag() const override { return m_t.magFilter; }
    LTGFilterMode getFilterModeMin() const override { return m_t.minFilter; }
    LTGFilterMipmapMode getFilterModeMip() const override { return m_t.mipmapMode; }

private:
    GL::Texture m_t;
};

inline handle_DeviceBuffer_t* handleOf(GL::Buffer& b) { return reinterpret_cast<handle_DeviceBuffer_t*>(&b); }

struct ProgramBuilder {
    SymbolGLES2 symbol;
    int addUniform(const std::string& name, SymbolType type, int location, std::vector<int> units = {},
                   int block = -1) {
        uniform_info info;
        info.type = type;
        info.location = location;
        info.units = std::move(units);
        info.blockIndex = block;
        symbol.uniforms.push_back(info);
        symbol.uniformIndex[name] = static_cast<int>(symbol.uniforms.size() - 1);
        return static_cast<int>(symbol.uniforms.size() - 1);
    }
    void addAttribute(const std::string& name, int location, LTGVertexAttribType semantic) {
        symbol.attributes.push_back({location, name, semantic});
        if (location >= 0) symbol.attribMask |= 1u << location;
    }
};

}  // namespace gles_testing
