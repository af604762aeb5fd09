#pragma once
// A back end for tests: every operation appends its name (and, where a test
// needs it, the record it received) to a call list.  Textures are small objects
// that checkValid knows until they are destroyed.  It has a renderer, a compute
// and a compute-library part, like the fullest real back end.

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "graphics_device/RenderLib/GraphicDevice/InterfaceQueryable.h"
#include "graphics_device/RenderLib/GraphicDevice/SharedResourceManager.h"
#include "graphics_device/RenderLib/RendererDevice/RendererDeviceBase.h"

namespace gd_testing {

using namespace LustrinEngine;

class FakeTexture : public TextureBase {
public:
    FakeTexture(uint64_t id, const tex_create_info& info) : m_id(id), m_info(info) {}
    uint64_t getId() const override { return m_id; }
    int getWidth() const override { return m_info.width; }
    int getHeight() const override { return m_info.height; }
    int getDepth() const override { return m_info.depth; }
    ImageType getImageType() const override { return m_info.type; }
    LTGPixelFormat getPixelFormat() const override { return m_info.format; }
    bool isTextureYFlip() const override { return m_info.textureYFlip; }
    bool isRtYFlip() const override { return m_info.rtYFlip; }
    void* getNativeBuffer() const override { return nullptr; }
    RendererType getRendererType() const override { return RendererType::GLES30; }
    GPDevice* getGPDevice() const override { return nullptr; }
    LTGWrapMode getWrapModeU() const override { return m_info.wrapS; }
    LTGWrapMode getWrapModeV() const override { return m_info.wrapT; }
    LTGWrapMode getWrapModeW() const override { return m_info.wrapR; }
    LTGFilterMode getFilterModeMag() const override { return m_info.magFilter; }
    LTGFilterMode getFilterModeMin() const override { return m_info.minFilter; }
    LTGFilterMipmapMode getFilterModeMip() const override { return m_info.mipFilter; }

    const tex_create_info& info() const { return m_info; }

private:
    uint64_t m_id;
    tex_create_info m_info;
};

// What clearFramebuffer received.
struct ClearRecord {
    int colorCount = 0;
    framebuffer_clear_value color;
    bool hasDepth = false;
    float depth = 0.0f;
    bool hasStencil = false;
    uint32_t stencil = 0;
    bool depthIsStencil = false;
};

struct YuvRecord {
    HALColorSpace colorSpace;
    bool swapUV;
    FlipMode flip;
    RotateMode rotate;
    DeviceTexture y, uv, dst;
};

class RecordingDevice : public RendererDeviceBase, public ComputerDeviceImpl, public Computelib {
public:
    explicit RecordingDevice(unsigned int flags = 0, RendererType type = RendererType::GLES30)
        : RendererDeviceBase(flags), m_type(type) {
        ++s_alive;
    }
    ~RecordingDevice() override {
        for (TextureBase* t : m_live) delete t;
        --s_alive;
    }

    static inline int s_alive = 0;

    mutable std::vector<std::string> calls;
    std::vector<tex_create_info> created;
    std::vector<ClearRecord> clears;
    std::vector<texture_create_info> samplerRecords;
    std::vector<tex_create_info> anisotropyRecords;
    std::vector<YuvRecord> yuv;
    std::vector<image_read_info> reads;
    std::vector<image_blit_info> blits;
    std::vector<image_draw_info> draws;

    void record(const std::string& name) const { calls.push_back(name); }
    bool called(const std::string& name) const { return std::count(calls.begin(), calls.end(), name) > 0; }
    size_t liveTextures() const { return m_live.size(); }

    // ---- customised operations
    void* queryInterfaceById(unsigned long id) override {
        return InterfaceQueryable<RecordingDevice>::castById(this, id);
    }
    RendererType getRendererType() const override { return m_type; }

    DeviceTexture createTexture(const tex_create_info* info) override {
        record("createTexture");
        created.push_back(*info);
        auto* texture = new FakeTexture(++m_nextId, *info);
        m_live.insert(texture);
        return DeviceTexture(texture);
    }
    void destroyTexture(DeviceTexture texture) override {
        record("destroyTexture");
        if (!checkValid(texture)) return;
        m_live.erase(texture.texture);
        delete texture.texture;
    }
    // Looks the pointer up before touching the object: a destroyed texture's
    // pointer must not be dereferenced.
    bool checkValid(DeviceTexture texture) override {
        TextureBase* t = texture.texture;
        return t && m_live.count(t) && DeviceTexture::tagOf(t) == texture.tag;
    }
    void updateTexture(DeviceTexture, const texture_update_info*) override { record("updateTexture(info)"); }
    void setTextureWrapMode(DeviceTexture, const texture_create_info* info) override {
        record("setTextureWrapMode(info)");
        samplerRecords.push_back(*info);
    }
    using GraphicResource::setTextureWrapMode;

    void clearFramebuffer(const framebuffer_clear_info* info, handle_DeviceSequence_t*) override {
        record("clearFramebuffer");
        ClearRecord r;
        r.colorCount = info->colorCount;
        if (info->colorCount > 0) r.color = info->colors[0];
        r.hasDepth = info->depth != nullptr;
        if (r.hasDepth) r.depth = info->depth->depth;
        r.hasStencil = info->stencil != nullptr;
        if (r.hasStencil) r.stencil = info->stencil->stencil;
        r.depthIsStencil = r.hasDepth && info->depth == info->stencil;
        clears.push_back(r);
    }

    handle_DeviceWindow_t* createWindow(void*) override {
        record("createWindow");
        return nullptr;
    }
    handle_DeviceFence_t* submit(handle_DeviceSequence_t*) override {
        record("submit");
        return nullptr;
    }

    bool drawImage(const image_draw_info* info, handle_DeviceSequence_t*) override {
        record("drawImage(info)");
        draws.push_back(*info);
        return true;
    }
    bool readImage(const image_read_info* info) override {
        record("readImage(info)");
        reads.push_back(*info);
        return true;
    }
    bool blitImage(const image_blit_info* info) override {
        record("blitImage(info)");
        blits.push_back(*info);
        return true;
    }
    using RendererDeviceImpl::blitImage;
    using RendererDeviceImpl::drawImage;
    using RendererDeviceImpl::readImage;

    void draw(handle_RenderEntity_t*, handle_DeviceSequence_t*) override { record("draw"); }
    using RendererDeviceBase::draw;
    void apply(handle_RenderEntity_t*, PipelineRenderState*) override { record("apply(state)"); }
    void apply(handle_RenderEntity_t*, GeometryDesc*) override { record("apply(geometry)"); }
    void apply(handle_RenderEntity_t*, handle_RenderPipeline_t*) override { record("apply(pipeline)"); }
    void apply(handle_RenderEntity_t*, const DeviceProperty*, int) override { record("apply(array)"); }
    void apply(handle_RenderEntity_t*, const PropertiesByName& properties) override {
        std::vector<std::string> keys;
        for (const auto& entry : properties) keys.push_back(entry.first);
        std::sort(keys.begin(), keys.end());
        std::string text = "apply(byName";
        for (const auto& k : keys) text += ":" + k;
        record(text + ")");
    }
    void apply(handle_RenderEntity_t*, const PropertiesById& properties) override {
        std::vector<int> keys;
        for (const auto& entry : properties) keys.push_back(entry.first);
        std::sort(keys.begin(), keys.end());
        std::string text = "apply(byId";
        for (int k : keys) text += ":" + std::to_string(k);
        record(text + ")");
    }
    void apply(handle_ComputeEntity_t*, const DeviceProperty*, int) override { record("apply(compute)"); }

    void convertYuv2Rgb(HALColorSpace colorSpace, bool swapUV, FlipMode flip, RotateMode rotate, DeviceTexture y,
                        DeviceTexture uv, DeviceTexture dst) override {
        record("convertYuv2Rgb");
        yuv.push_back({colorSpace, swapUV, flip, rotate, y, uv, dst});
    }

    void bind(bool) override { record("bind"); }
    void unbind(bool) override { record("unbind"); }
    void bindMainContext() override { record("bindMainContext"); }
    void unbindMainContext() override { record("unbindMainContext"); }
    void syncState() override { record("syncState"); }
    void pushState() override { record("pushState"); }
    void popState() override { record("popState"); }

    class Utils : public ComputeUtils {
    public:
        explicit Utils(const RecordingDevice* device) : m_device(device) {}
        ~Utils() override { m_device->record("utils destroyed"); }
        void bitonicSortU32(handle_DeviceBuffer_t*, unsigned int, handle_DeviceBuffer_t*, handle_DeviceBuffer_t*, bool) override { m_device->record("bitonicSortU32"); }
        void bitonicSortF32(handle_DeviceBuffer_t*, unsigned int, handle_DeviceBuffer_t*, handle_DeviceBuffer_t*, bool) override { m_device->record("bitonicSortF32"); }
        void convertYuvToRgb(DeviceTexture, DeviceTexture, DeviceTexture, const float (*)[4]) override { m_device->record("convertYuvToRgb"); }
        void waitUntilCompleted() override { m_device->record("waitUntilCompleted"); }

    private:
        const RecordingDevice* m_device;
    };
    std::unique_ptr<ComputeUtils> getUtilsInternal(handle_DeviceSequence_t*) override {
        record("getUtilsInternal");
        return std::make_unique<Utils>(this);
    }

    // ---- every other operation only records its name
    void init() override { record("init"); }
    void deinit() override { record("deinit"); }
    int64_t getAllocatedGPUMemory() override { record("getAllocatedGPUMemory"); return {}; }
    handle_DeviceSequence_t* createSequence() override { record("createSequence"); return nullptr; }
    void destroySequence(handle_DeviceSequence_t*) override { record("destroySequence"); }
    void beginSequence(handle_DeviceSequence_t*) override { record("beginSequence"); }
    void beginSequence(handle_DeviceSequence_t*, bool) override { record("beginSequence"); }
    void endSequence(handle_DeviceSequence_t*) override { record("endSequence"); }
    handle_DeviceFence_t* obtainFence() override { record("obtainFence"); return nullptr; }
    void releaseFence(handle_DeviceFence_t*) override { record("releaseFence"); }
    void wait(handle_DeviceFence_t*) override { record("wait"); }
    void destroyWindow(handle_DeviceWindow_t*) override { record("destroyWindow"); }
    handle_DeviceBuffer_t* createBuffer(BufferType, BufferUsage, int, const void*, const char* name) override {
        record(std::string("createBuffer:") + name);
        return nullptr;
    }
    void destroyBuffer(handle_DeviceBuffer_t*) override { record("destroyBuffer"); }
    void renewBuffer(handle_DeviceBuffer_t*, int, const void*) override { record("renewBuffer"); }
    void updateBuffer(handle_DeviceBuffer_t*, int, int, const void*) override { record("updateBuffer"); }
    void* mapBuffer(handle_DeviceBuffer_t*) override { record("mapBuffer"); return nullptr; }
    void unmapBuffer(handle_DeviceBuffer_t*) override { record("unmapBuffer"); }
    void genTextureMipmap(DeviceTexture, handle_DeviceSequence_t*) override { record("genTextureMipmap"); }
    void setTextureFilterMode(DeviceTexture, const texture_create_info* info) override {
        record("setTextureFilterMode");
        samplerRecords.push_back(*info);
    }
    void setTextureMaxAnisotropy(DeviceTexture, const tex_create_info* info) override {
        record("setTextureMaxAnisotropy");
        anisotropyRecords.push_back(*info);
    }
    using GraphicResource::setTextureFilterMode;
    using GraphicResource::setTextureMaxAnisotropy;
    void releaseResources(bool) override { record("releaseResources"); }
    SharePtr<SharedResourceManager> getSharedResourceManager() const override { record("getSharedResourceManager"); return {}; }
    DeviceTexture getFriendTexture(DeviceTexture, bool) override { record("getFriendTexture"); return {}; }
    void beginRender(handle_DeviceFramebuffer_t*, const framebuffer_clear_info*, handle_DeviceSequence_t*) override { record("beginRender"); }
    void endRender(handle_DeviceSequence_t*) override { record("endRender"); }
    void beginFrame(handle_DeviceWindow_t*) override { record("beginFrame"); }
    void beginFrame(bool, handle_DeviceWindow_t*) override { record("beginFrame"); }
    void endFrame() override { record("endFrame"); }
    handle_DeviceFramebuffer_t* createFramebuffer(const RenderTargetDesc*) override { record("createFramebuffer"); return nullptr; }
    void destroyFramebuffer(handle_DeviceFramebuffer_t*) override { record("destroyFramebuffer"); }
    void attachColor(handle_DeviceFramebuffer_t*, DeviceTexture, LTGMSAAMode) override { record("attachColor"); }
    void setViewport(float, float, float, float, handle_DeviceSequence_t*) override { record("setViewport"); }
    void setScissor(float, float, float, float, handle_DeviceSequence_t*) override { record("setScissor"); }
    handle_RenderEntity_t* createEntity(const GeometryDesc*, handle_RenderPipeline_t*, SharePtr<PipelineRenderState>,
                                        const char* name) override {
        record(std::string("createEntity:") + name);
        return nullptr;
    }
    handle_RenderPipeline_t* createPipeline(const std::vector<ShaderDesc>&, const VertexAttribMapWrap&) override { record("createPipeline"); return nullptr; }
    void destroyPipeline(handle_RenderPipeline_t*) override { record("destroyPipeline"); }
    void destroyEntity(handle_RenderEntity_t*) override { record("destroyEntity"); }
    void releaseCompilerResource() override { record("releaseCompilerResource"); }
    DeviceTexture createTextureFromNativeBuffer(const texture_from_nativeBuffer_create_info* info) override {
        record("createTextureFromNativeBuffer:" + info->name + (info->keepBGRA ? ":bgra" : "") +
               (info->wrapS == LTGWrapMode::CLAMP && info->magFilter == LTGFilterMode::LINEAR ? ":clamp-linear" : ""));
        return {};
    }
    DeviceTexture createTextureFromExternalTexture(unsigned int*, void* native, ImageType, LTGPixelFormat, int, int, bool,
                                                   bool, const char* name) override {
        record(std::string("createTextureFromExternalTexture:") + name + (native ? ":native" : ""));
        return {};
    }
    bool updateTextureWithNativeBuffer(DeviceTexture, void*, bool) override { record("updateTextureWithNativeBuffer"); return false; }
    void beginCompute(handle_DeviceSequence_t*) override { record("beginCompute"); }
    void endCompute(handle_DeviceSequence_t*) override { record("endCompute"); }
    handle_ComputeEntity_t* createEntity(handle_ComputePipeline_t*) override { record("createEntity"); return nullptr; }
    handle_ComputePipeline_t* createPipeline(const ShaderDesc&) override { record("createPipeline"); return nullptr; }
    void destroyPipeline(handle_ComputePipeline_t*) override { record("destroyPipeline"); }
    void destroyEntity(handle_ComputeEntity_t*) override { record("destroyEntity"); }
    void dispatch(handle_ComputeEntity_t*, unsigned int, unsigned int, unsigned int, handle_DeviceSequence_t*) override { record("dispatch"); }

private:
    RendererType m_type;
    uint64_t m_nextId = 0;
    std::set<TextureBase*> m_live;
};

}  // namespace gd_testing
