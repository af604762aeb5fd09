#include "effect/Features/ColorTransfer/filter/ColorTransferFilter.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "effect/Features/ColorTransfer/parser/ColorTransferParser.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Mat3.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/Vec3.h"
#include "render_core/util/image/Image.h"
#include "vision/api/ColorTransferApi.h"

namespace VQE {

namespace {

using vision::ColorTransferApi;

constexpr char kFragmentShader[] = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputeTexture;
uniform mat3 transferMetrix;
uniform vec3 targetMean;
uniform vec3 sourceMean;
uniform float strength;
void main() {
    vec4 c = texture2D(inputeTexture, textureCoordinate);
    vec3 o = transferMetrix * (c.rgb - targetMean) + sourceMean;
    gl_FragColor = mix(c, vec4(o, 1.0), strength);
}
)";

// Channels of an 8-bit image the module reads; 0 for any other format.
int32_t imageChannels(VRC::PixelFormat format) {
    switch (format) {
        case VRC::PF_RGBA8: return 4;
        case VRC::PF_RGB8: return 3;
        case VRC::PF_A8: return 1;
        default: return 0;
    }
}

// The loader keeps a PNG's own channels, so a grey mask or reference comes as
// L8 or LA8; those and BGRA8 are turned into RGBA for the module.  Null for
// formats with no 8-bit channels to convert (compressed, float, RGBA4).
std::unique_ptr<VRC::Image> toRgba(const VRC::Image& image) {
    const VRC::PixelFormat format = image.getPixelFormat();
    int bytes = 0;
    switch (format) {
        case VRC::PF_L8: bytes = 1; break;
        case VRC::PF_LA8: bytes = 2; break;
        case VRC::PF_BGRA8: bytes = 4; break;
        default: return nullptr;
    }
    const size_t count = static_cast<size_t>(image.getWidth()) * static_cast<size_t>(image.getHeight());
    if (image.getDataSize() < 0 || static_cast<size_t>(image.getDataSize()) < count * bytes) return nullptr;
    const unsigned char* in = image.getData();
    std::vector<unsigned char> rgba(count * 4);
    for (size_t i = 0; i < count; ++i, in += bytes) {
        unsigned char* out = &rgba[i * 4];
        if (format == VRC::PF_BGRA8) {
            out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3];
        } else {
            out[0] = out[1] = out[2] = in[0];
            out[3] = bytes == 2 ? in[1] : 255;
        }
    }
    auto converted = std::make_unique<VRC::CommonImage>();
    if (rgba.size() > static_cast<size_t>(std::numeric_limits<int>::max()) ||
        !converted->initWithData(image.getPath(), rgba.data(), static_cast<int>(rgba.size()), image.getWidth(),
                                 image.getHeight()) ||
        converted->getPixelFormat() != VRC::PF_RGBA8)
        return nullptr;
    return converted;
}

// The image as the module can read it: as loaded when its format has channels
// the module knows, converted to RGBA otherwise; null when neither works.
std::unique_ptr<VRC::Image> readableImage(std::unique_ptr<VRC::Image> image, bool alphaAllowed) {
    const VRC::PixelFormat format = image->getPixelFormat();
    if (format == VRC::PF_RGBA8 || format == VRC::PF_RGB8 || (alphaAllowed && format == VRC::PF_A8)) return image;
    return toRgba(*image);
}

vision::Dorvo_Mat imageRecord(const VRC::Image& image, int32_t channels) {
    return vision::Dorvo_Mat{image.getData(), image.getWidth(), image.getHeight(), channels,
                             static_cast<int64_t>(image.getWidth()) * channels, 0};
}

// The module's nine values go to the shader's matrix in their own order, as
// GL reads a matrix: column by column.
VRC::Mat3 columnMajor(const float* m) { return VRC::Mat3(m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]); }

}  // namespace

const char* ColorTransferFilter::fragmentShader() { return kFragmentShader; }

ColorTransferFilter::ColorTransferFilter() {
    m_className = "ColorTransferFilter";
    setTag("ColorTransferFilter");
}

ColorTransferFilter::~ColorTransferFilter() {
    if (m_handle) vision::callModule(&ColorTransferApi::ColorTransfer_ReleaseHandle, vision::kVisionNoModule, m_handle);
}

vqe_colortransfer_protocol_param_st* ColorTransferFilter::config() const {
    return dynamic_cast<vqe_colortransfer_protocol_param_st*>(m_param);
}

void ColorTransferFilter::loadMask(const vqe_colortransfer_protocol_param_st& c) {
    m_maskImage.reset();
    if (c.maskPath.empty()) return;
    std::unique_ptr<VRC::Image> image = VRC::Image::loadPackageFile(getRootDir(), getRootDir() + c.maskPath, 0);
    if (!image || image->getWidth() <= 0 || image->getHeight() <= 0 || !image->getData()) {
        VQE_LOGE("ColorTransferFilter : mask image %s could not be loaded", c.maskPath.c_str());
        return;
    }
    const int format = static_cast<int>(image->getPixelFormat());
    image = readableImage(std::move(image), true);
    if (!image) {
        VQE_LOGE("ColorTransferFilter : mask image format %d is not usable", format);
        return;
    }
    m_maskImage = std::move(image);
}

void ColorTransferFilter::loadReference(const vqe_colortransfer_protocol_param_st& c) {
    std::fill(std::begin(m_refFeature), std::end(m_refFeature), 0.f);
    if (c.targetPath.empty()) {
        std::copy(c.mean, c.mean + 3, m_refFeature);
        std::copy(c.cov, c.cov + 9, m_refFeature + 3);
        return;
    }
    std::unique_ptr<VRC::Image> image =
        VRC::Image::loadPackageFile(c.resourceDir, c.resourceDir + c.targetPath, 0);
    if (!image || image->getWidth() <= 0 || image->getHeight() <= 0 || !image->getData()) {
        VQE_LOGE("ColorTransferFilter : target image %s could not be loaded", c.targetPath.c_str());
        return;
    }
    image = readableImage(std::move(image), false);
    if (!image) {
        VQE_LOGE("ColorTransferFilter : Target Image format only could be PF_RGBA8888 or PF_RGB888");
        return;
    }
    const vision::Dorvo_Mat record = imageRecord(*image, imageChannels(image->getPixelFormat()));
    vision::ColorTransferFeature feature{};
    const int32_t code = vision::callModule(&ColorTransferApi::ColorTransfer_CalcImageFeature,
                                            vision::kVisionNoModule, m_handle, &record, &feature);
    if (code != 0) {
        VQE_LOGE("ColorTransferFilter : image feature failed (%d)", code);
        return;
    }
    std::copy(feature.mean, feature.mean + 3, m_refFeature);
    std::copy(feature.cov, feature.cov + 9, m_refFeature + 3);
}

void ColorTransferFilter::initialize() {
    if (m_initialized) return;
    m_vertexShader = kDefaultVertexShader;
    m_fragmentShader = kFragmentShader;
    VQEImageProcessFilter::initialize(m_vertexShader, m_fragmentShader);
    const float identity[9] = {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f};
    setMatrix3f(columnMajor(identity), "transferMetrix");
    setFloatVec3(VRC::Vec3(0.f, 0.f, 0.f), "targetMean");
    setFloatVec3(VRC::Vec3(0.f, 0.f, 0.f), "sourceMean");
    setFloat(0.f, "strength");

    const vqe_colortransfer_protocol_param_st* c = config();
    if (!c) {
        VQE_LOGE("ColorTransferFilter : protocol param of another kind");
        return;
    }
    m_strength = c->strength;
    loadMask(*c);
    int32_t code = vision::callModule(&ColorTransferApi::ColorTransfer_CreateHandle, vision::kVisionNoModule,
                                      &m_handle);
    if (code != 0 || !m_handle) {
        VQE_LOGE("ColorTransferFilter : module handle could not be created (%d)", code);
        m_handle = nullptr;
        return;
    }
    const vision::ColorTransferParams params{m_maskImage ? 1 : 0};
    vision::callModule(&ColorTransferApi::ColorTransfer_init, vision::kVisionNoModule, m_handle, &params);
    loadReference(*c);
    vision::ColorTransferFeature feature{};
    std::copy(m_refFeature, m_refFeature + 3, feature.mean);
    std::copy(m_refFeature + 3, m_refFeature + 12, feature.cov);
    vision::callModule(&ColorTransferApi::ColorTransfer_SetRefImageFeature, vision::kVisionNoModule, m_handle,
                       &feature);
}

VRC::Texture* ColorTransferFilter::scaleTexture(const VRC::Viewport& viewport) {
    if (!m_scaleFilter) {
        m_scaleFilter = std::make_unique<VQEFilter>();
        m_scaleFilter->setTag("dst_scale_texture_target_color_transfer");
        m_scaleFilter->attachRenderEngine(m_renderEngine);
    }
    m_scaleFilter->setViewport(viewport);
    m_scaleFilter->setInputTexture(m_inputTexture.get(), 0);
    VRC::CBundle empty;
    m_scaleFilter->processNewFrame(empty, 0);
    return m_scaleFilter->getOutputTexture();
}

bool ColorTransferFilter::draw(VRC::CBundle& /*bundle*/) {
    if (!validDraw()) return false;
    initialize();
    VRC::Texture* input = m_inputTexture.get();
    if (m_handle && input && m_renderEngine && m_renderEngine->getRenderDevice()) {
        // The copy follows the input's size; the read never exceeds the
        // buffer: the smaller of the copy and the viewport.
        VRC::Texture* copy = scaleTexture(VRC::Viewport(0, 0, input->getWidth(), input->getHeight()));
        const int32_t w = copy ? static_cast<int32_t>(std::min<unsigned>(copy->getWidth(), m_viewport.m_width)) : 0;
        const int32_t h = copy ? static_cast<int32_t>(std::min<unsigned>(copy->getHeight(), m_viewport.m_height)) : 0;
        if (w > 0 && h > 0) {
            // Other input formats are read as RGBA.
            std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4, 0);
            m_renderEngine->getRenderDevice()->readPixels(VRC::Viewport(0, 0, w, h), VRC::PF_RGBA8, pixels.data(),
                                                          copy);
            const vision::Dorvo_Mat frame{pixels.data(), w, h, 4, static_cast<int64_t>(w) * 4, 0};
            vision::Dorvo_Mat mask{};
            if (m_maskImage) mask = imageRecord(*m_maskImage, imageChannels(m_maskImage->getPixelFormat()));
            vision::ColorTransferResult r{};
            const int32_t code =
                vision::callModule(&ColorTransferApi::ColorTransfer_CalcColorTransfer, vision::kVisionNoModule,
                                   m_handle, &frame, m_maskImage ? &mask : nullptr, &r);
            if (code == 0 && r.valid) {
                setMatrix3f(columnMajor(r.transform), "transferMetrix");
                setFloatVec3(VRC::Vec3(r.source_mean[0], r.source_mean[1], r.source_mean[2]), "sourceMean");
                setFloatVec3(VRC::Vec3(r.target_mean[0], r.target_mean[1], r.target_mean[2]), "targetMean");
                setFloat(m_strength, "strength");
            }
        }
    }
    updateSampler("inputeTexture", input, m_texturesAdded);
    ensureVertexSource();
    sendRenderCommand();
    return true;
}

}  // namespace VQE
