#pragma once
// A real OpenGL ES device that counts its calls by kind, records the threads
// that call it and can hide capability bits.  CountingCreators installs it as
// the GLES2 and GLES30 creators for a scope (and can fake the context's ES
// level), so an engine instance that makes its own devices makes these.

#include <atomic>
#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "graphics_device/RenderLib/GLES2/RendererGLES2.h"
#include "graphics_device/RenderLib/GLES30/RendererGLES30.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceCreators.h"

namespace calv_testing {

using namespace LustrinEngine;

struct DeviceCounts {
    std::mutex lock;
    std::map<std::string, int> calls;
    // Every call in the order it came.
    std::vector<std::string> sequence;
    std::set<std::thread::id> threads;
    // Bits kept in, then bits added to, the capability word.
    uint32_t capMask = 0xFFFFFFFFu;
    uint32_t capForce = 0;
    // When set, createPipeline answers null without compiling.
    bool rejectPipelines = false;
    // The rect of the latest setViewport (x, y, width, height).
    float viewport[4] = {0, 0, 0, 0};
    int created = 0;
    int destroyed = 0;

    void note(const char* kind) {
        std::lock_guard<std::mutex> guard(lock);
        ++calls[kind];
        sequence.emplace_back(kind);
        threads.insert(std::this_thread::get_id());
    }
    int count(const std::string& kind) {
        std::lock_guard<std::mutex> guard(lock);
        auto it = calls.find(kind);
        return it == calls.end() ? 0 : it->second;
    }
    void reset() {
        std::lock_guard<std::mutex> guard(lock);
        calls.clear();
        sequence.clear();
        threads.clear();
        capMask = 0xFFFFFFFFu;
        capForce = 0;
        rejectPipelines = false;
        created = destroyed = 0;
    }
};

inline DeviceCounts& deviceCounts() {
    static DeviceCounts counts;
    return counts;
}

template <class Base>
class CountingDevice : public Base {
public:
    template <class... A>
    explicit CountingDevice(A... args) : Base(args...) {
        std::lock_guard<std::mutex> guard(deviceCounts().lock);
        ++deviceCounts().created;
    }
    ~CountingDevice() override {
        std::lock_guard<std::mutex> guard(deviceCounts().lock);
        ++deviceCounts().destroyed;
    }

    void init() override {
        deviceCounts().note("init");
        Base::init();
    }
    void deinit() override {
        deviceCounts().note("deinit");
        Base::deinit();
    }
    void newFrame() override {
        deviceCounts().note("newFrame");
        Base::newFrame();
    }
    void pause() override {
        deviceCounts().note("pause");
        Base::pause();
    }
    void resume() override {
        deviceCounts().note("resume");
        Base::resume();
    }
    void bind(bool mainContext) override {
        deviceCounts().note("bind");
        Base::bind(mainContext);
    }
    void unbind(bool allLevels) override {
        deviceCounts().note("unbind");
        Base::unbind(allLevels);
    }
    void setViewport(float x, float y, float w, float h, handle_DeviceSequence_t* sequence) override {
        deviceCounts().note("setViewport");
        const float rect[4] = {x, y, w, h};
        std::copy(rect, rect + 4, deviceCounts().viewport);
        Base::setViewport(x, y, w, h, sequence);
    }
    DeviceCaps* getOrInitCaps() override {
        m_masked = (*Base::getOrInitCaps() & deviceCounts().capMask) | deviceCounts().capForce;
        return &m_masked;
    }
    handle_RenderPipeline_t* createPipeline(const std::vector<ShaderDesc>& shaders,
                                            const VertexAttribMapWrap& attribs) override {
        deviceCounts().note("createPipeline");
        if (deviceCounts().rejectPipelines) return nullptr;
        return Base::createPipeline(shaders, attribs);
    }
    void destroyPipeline(handle_RenderPipeline_t* pipeline) override {
        deviceCounts().note("destroyPipeline");
        Base::destroyPipeline(pipeline);
    }
    DeviceTexture createTexture(const tex_create_info* info) override {
        deviceCounts().note("createTexture");
        return Base::createTexture(info);
    }
    using Base::setTextureFilterMode;
    using Base::setTextureWrapMode;
    void setTextureWrapMode(DeviceTexture texture, const texture_create_info* info) override {
        deviceCounts().note("setTextureWrapMode");
        Base::setTextureWrapMode(texture, info);
    }
    void setTextureFilterMode(DeviceTexture texture, const texture_create_info* info) override {
        deviceCounts().note("setTextureFilterMode");
        Base::setTextureFilterMode(texture, info);
    }
    handle_DeviceBuffer_t* createBuffer(BufferType type, BufferUsage usage, int size, const void* data,
                                        const char* name) override {
        deviceCounts().note("createBuffer");
        return Base::createBuffer(type, usage, size, data, name);
    }
    void destroyBuffer(handle_DeviceBuffer_t* buffer) override {
        deviceCounts().note("destroyBuffer");
        Base::destroyBuffer(buffer);
    }
    void renewBuffer(handle_DeviceBuffer_t* buffer, int size, const void* data) override {
        deviceCounts().note("renewBuffer");
        Base::renewBuffer(buffer, size, data);
    }
    void updateBuffer(handle_DeviceBuffer_t* buffer, int offset, int size, const void* data) override {
        deviceCounts().note("updateBuffer");
        Base::updateBuffer(buffer, offset, size, data);
    }
    handle_DeviceFramebuffer_t* createFramebuffer(const RenderTargetDesc* desc) override {
        deviceCounts().note("createFramebuffer");
        return Base::createFramebuffer(desc);
    }
    void destroyFramebuffer(handle_DeviceFramebuffer_t* framebuffer) override {
        deviceCounts().note("destroyFramebuffer");
        Base::destroyFramebuffer(framebuffer);
    }
    void attachColor(handle_DeviceFramebuffer_t* framebuffer, DeviceTexture texture, LTGMSAAMode msaa) override {
        deviceCounts().note("attachColor");
        Base::attachColor(framebuffer, texture, msaa);
    }
    void beginFrame(handle_DeviceWindow_t* window) override {
        deviceCounts().note("beginFrame");
        Base::beginFrame(window);
    }
    void endFrame() override {
        deviceCounts().note("endFrame");
        Base::endFrame();
    }
    bool drawImage(DeviceTexture texture, FlipMode flip, RotateMode rotate, LTGFilterMode filter) override {
        deviceCounts().note("drawImage");
        return Base::drawImage(texture, flip, rotate, filter);
    }
    void destroyTexture(DeviceTexture texture) override {
        deviceCounts().note("destroyTexture");
        Base::destroyTexture(texture);
    }
    handle_RenderEntity_t* createEntity(const GeometryDesc* geometry, handle_RenderPipeline_t* pipeline,
                                        SharePtr<PipelineRenderState> state, const char* name) override {
        deviceCounts().note("createEntity");
        return Base::createEntity(geometry, pipeline, state, name);
    }
    void destroyEntity(handle_RenderEntity_t* entity) override {
        deviceCounts().note("destroyEntity");
        Base::destroyEntity(entity);
    }
    void apply(handle_RenderEntity_t* entity, PipelineRenderState* state) override {
        deviceCounts().note("applyState");
        Base::apply(entity, state);
    }
    void apply(handle_RenderEntity_t* entity, GeometryDesc* geometry) override {
        deviceCounts().note("applyGeometry");
        Base::apply(entity, geometry);
    }
    void apply(handle_RenderEntity_t* entity, handle_RenderPipeline_t* pipeline) override {
        deviceCounts().note("applyPipeline");
        Base::apply(entity, pipeline);
    }
    // The other apply overloads stay the base's.
    using Base::apply;

private:
    DeviceCaps m_masked = 0;
};

// Installs the counting creators (and, with a level, a fixed ES level) for
// its scope; the counts start at zero.
class CountingCreators {
public:
    explicit CountingCreators(int glesLevel = 0) {
        deviceCounts().reset();
        m_gles2 = registerDeviceCreator(DeviceCreatorSlot::GLES2, &makeGLES2);
        m_gles30 = registerDeviceCreator(DeviceCreatorSlot::GLES30, &makeGLES30);
        if (glesLevel) {
            s_level = glesLevel;
            m_query = setGLVersionQuery(&fixedLevel);
            m_swappedQuery = true;
        }
    }
    ~CountingCreators() {
        registerDeviceCreator(DeviceCreatorSlot::GLES2, m_gles2);
        registerDeviceCreator(DeviceCreatorSlot::GLES30, m_gles30);
        if (m_swappedQuery) setGLVersionQuery(m_query);
    }
    CountingCreators(const CountingCreators&) = delete;
    CountingCreators& operator=(const CountingCreators&) = delete;

private:
    static GPDeviceImpl* makeGLES2(GraphicResource* shared, unsigned int flags) {
        return new CountingDevice<RendererGLES2>(shared, flags, 2, 0);
    }
    static GPDeviceImpl* makeGLES30(GraphicResource* shared, unsigned int flags) {
        return new CountingDevice<RendererGLES30>(shared, flags);
    }
    static int fixedLevel(bool) { return s_level; }

    static inline int s_level = 0;
    DeviceCreatorFn m_gles2 = nullptr;
    DeviceCreatorFn m_gles30 = nullptr;
    GLVersionQueryFn m_query = nullptr;
    bool m_swappedQuery = false;
};

}  // namespace calv_testing
