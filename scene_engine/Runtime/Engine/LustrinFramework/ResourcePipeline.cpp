#include "scene_engine/Runtime/Engine/LustrinFramework/ResourcePipeline.h"

#include <cstring>

#include "graphics_device/LUSL/KeywordProgramManager.h"
#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RendererDeviceManager.h"

namespace LustrinEngine {

namespace {

RendererDevice* deviceFor(RendererType type) {
    Quorer* q = Quorer::current();
    RendererDeviceManager* m = q ? q->getRendererDeviceManager() : nullptr;
    if (!m || !q->getGPDevice()) return nullptr;
    return m->getRendererDevice(type, 0);
}

const VertexAttribMapWrap& attribsOrEmpty(const VertexAttribMapWrap* attribs) {
    static const VertexAttribMapWrap empty;
    return attribs ? *attribs : empty;
}

}  // namespace

ResourcePipeline::ResourcePipeline(const std::string& key, const std::vector<ShaderDesc>& shaders,
                                   const VertexAttribMapWrap* attribs, RendererType type, int64_t id)
    : m_key(key), m_rendererType(type), m_shaders(shaders), m_attribs(attribs), m_id(id) {
    for (ShaderDesc& desc : m_shaders) {
        const int length = desc.data && desc.size > 0 ? desc.size : 0;
        char* copy = new char[size_t(length) + 1];
        if (length) std::memcpy(copy, desc.data, size_t(length));
        copy[length] = '\0';
        desc.data = copy;
        desc.size = length;
    }
}

ResourcePipeline::ResourcePipeline(const std::string& key, handle_ShaderKeywordProgram_t* program,
                                   const VertexAttribMapWrap* attribs, RendererType type, int64_t id)
    : m_key(key), m_rendererType(type), m_keywordProgram(program), m_attribs(attribs), m_id(id) {}

ResourcePipeline::~ResourcePipeline() {
    if (m_devicePipeline) {
        if (RendererDevice* device = deviceFor(m_rendererType)) device->destroyPipeline(m_devicePipeline);
        m_devicePipeline = nullptr;
    }
    for (ShaderDesc& desc : m_shaders) delete[] desc.data;
}

handle_RenderPipeline_t* ResourcePipeline::getDevicePipeline() {
    if (!m_devicePipeline) syncResource();
    return m_devicePipeline;
}

void ResourcePipeline::syncResource() {
    if (m_devicePipeline || m_syncAttempted) return;
    Quorer* q = Quorer::current();
    if (!q) return;
    RendererDevice* device = deviceFor(m_rendererType);
    // Without a device of the type a later call tries again.
    if (!device) return;
    KeywordProgramManager* keywords = q->getCurrentKeywordProgramManager();
    if (q->isUnifiedShader() && m_keywordProgram && keywords)
        m_devicePipeline = keywords->createRenderPipeline(device, m_keywordProgram, attribsOrEmpty(m_attribs));
    else if (!m_shaders.empty())
        m_devicePipeline = device->createPipeline(m_shaders, attribsOrEmpty(m_attribs));
    if (m_devicePipeline) {
        if (UniformBuiltinName* builtins = q->getUniformBuiltinName()) {
            const auto declared = device->getUniformNames(m_devicePipeline);
            for (const auto& entry : builtins->getNodeAutoBindingMap())
                if (declared.count(entry.first.str())) m_autoBindings[entry.first] = entry.second;
        }
    }
    m_syncAttempted = true;
}

void ResourcePipeline::setRendererType(RendererType type) {
    if (!m_devicePipeline) m_rendererType = type;
}

PipelineRef::PipelineRef(PipelineRefOwner* pass, ResourcePipeline* pipeline, const Name& key)
    : m_pass(pass), m_pipeline(pipeline), m_key(key) {}

handle_RenderPipeline_t* PipelineRef::getDevicePipeline() {
    return m_pipeline ? m_pipeline->getDevicePipeline() : nullptr;
}

void PipelineRef::release() {
    if (m_pass) {
        m_pass->releasePipeline(this);
        return;
    }
    if (--m_useCount <= 0) delete this;
}

}  // namespace LustrinEngine
