#pragma once
// Moves frames between CPU buffers and RGBA textures on the GPU.
//
// Each converter is built for one conversion type and keeps its GL objects
// (program, framebuffer, output texture, plane textures, quad buffer) for its
// lifetime, re-specifying texture storage only when the frame size changes.
// Design rules:
//  - GL thread only: every call that touches GL needs the context the converter
//    was first used with (or one of its share group) current, including the
//    destructor.  The shader program is built on first use (or setupProgram()).
//  - The texture returned by cvtYUVBufToTexture() belongs to the converter and
//    is overwritten by its next call; BufToTexture() textures belong to the caller.
//  - GL state the converter changes (framebuffer, viewport, program, texture
//    units, buffers, pixel-store values, enabled tests) is restored before a
//    call returns.
//  - Failures return a negative code (textures: 0) and log once per call:
//    -1 unsupported type, format or size, or a buffer that is too small;
//    -36 a source texture name that is not a texture; -47 a null buffer;
//    -150 the shader program could not be built.  Nothing is written to an
//    output buffer unless the call succeeds.
//  - Buffer sizes are in bytes; pixelBufferSize() (YuvConvert.h) gives the size
//    a frame of each format needs.  YUV frames need an even width and height.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render_core/core/SharePtr.h"

namespace VRC {
class ProgramGLES20;
}

namespace VQE {

class PixelFormatConvertor2 {
public:
    enum ConvertType : int {
        NV21_TO_RGBA = 0,
        I420_TO_RGBA = 1,
        NV12_VIDEO_TO_RGBA = 2,  // video-range luma (16..235)
        NV12_TO_RGBA = 3,
        RGBA_TO_NV12 = 5,
        RGBA_TO_NV21 = 6,
        RGBA_TO_I420 = 7,
    };

    static constexpr int kErrorUnsupported = -1;
    static constexpr int kErrorInvalidTexture = -36;
    static constexpr int kErrorNullBuffer = -47;
    static constexpr int kErrorProgram = -150;

    // Any other type gives a converter that refuses every conversion except the
    // type-independent ones (BufToTexture, cvtTextureToBuf, the static CPU helpers).
    explicit PixelFormatConvertor2(int type);
    ~PixelFormatConvertor2();
    PixelFormatConvertor2(const PixelFormatConvertor2&) = delete;
    PixelFormatConvertor2& operator=(const PixelFormatConvertor2&) = delete;

    int type() const { return m_type; }
    bool isSupportedType() const;
    bool convertsFromYuv() const;  // types 0 to 3
    bool convertsToYuv() const;    // types 5 to 7
    // The buffer layout (vqe_ai_pixel_format) on the YUV side, or -1.
    int yuvFormat() const;

    // Builds the type's program now; 0, -1 for an unsupported type, -150 when
    // compiling or linking fails.  Conversions call it when needed.
    int setupProgram();
    // Creates the framebuffer and a width x height RGBA output texture; 0 or -1.
    int init_buf(int width, int height);

    // Types 0 to 3: uploads a YUV frame and converts it into the converter's own
    // RGBA texture, which is returned (0 on failure).
    unsigned int cvtYUVBufToTexture(int width, int height, const uint8_t* yuv, size_t size);

    // A new RGBA texture (owned by the caller) holding an RGBA or BGRA frame;
    // 0 for any other format or a bad buffer.  Needs no converter state.
    static unsigned int BufToTexture(int width, int height, int format, const uint8_t* buffer,
                                     size_t size);

    // Reads width x height pixels of an RGBA texture into `out` as RGBA or BGRA
    // (format 0 or 1); other formats are refused.  Works with any converter type.
    int cvtTextureToBuf(int width, int height, unsigned int texture, int format, uint8_t* out,
                        size_t size);

    // Types 5 to 7: converts an RGBA texture into the type's YUV layout in `out`.
    int cvtTexture2YUVBuf(int width, int height, unsigned int texture, uint8_t* out, size_t size);
    // Types 5 to 7: as cvtTexture2YUVBuf, from an RGBA buffer uploaded first.
    int cvtRGBA2YUV(int width, int height, const uint8_t* rgba, size_t rgbaSize, uint8_t* out,
                    size_t outSize);

    // CPU-only helpers (no GL).  Sizes as for the GPU calls.
    static int cvtNV12ToRGBA_CPU(int width, int height, const uint8_t* nv12, size_t nv12Size,
                                 uint8_t* rgba, size_t rgbaSize);
    static int cvtNV12ToNV21(int width, int height, const uint8_t* nv12, size_t nv12Size,
                             uint8_t* nv21, size_t nv21Size);
    static int cvtNV12ToI420(int width, int height, const uint8_t* nv12, size_t nv12Size,
                             uint8_t* i420, size_t i420Size);
    // Types 5 to 7: RGBA to the type's YUV layout with the GPU path's coefficients.
    int cvtRGBAToYUV_CPU(int width, int height, const uint8_t* rgba, size_t rgbaSize, uint8_t* out,
                         size_t outSize) const;

private:
    class StateGuard;

    // A texture the converter owns, with the size its storage was specified at.
    struct PlaneTexture {
        unsigned int name = 0;
        int width = 0;
        int height = 0;
    };

    int ensureReady();
    bool ensureFramebuffer();
    bool ensureOutput(int width, int height);
    // Uploads tightly packed pixels into `plane` (bound on the active unit),
    // creating it or re-specifying its storage when needed.
    void uploadPlane(PlaneTexture& plane, int width, int height, unsigned int glFormat,
                     const void* data);
    // Framebuffer and output texture of the size, made before any source is bound
    // (re-specifying the output binds it on the active unit).
    bool prepareTarget(int width, int height);
    // Draws the quad over the whole output texture; the source planes are bound.
    bool drawQuad(int width, int height);
    int renderToYuv(int width, int height, unsigned int texture, uint8_t* out);

    int m_type;
    bool m_programFailedLogged = false;
    VRC::SharePtr<VRC::ProgramGLES20> m_program;
    // Locations of the built program.
    int m_attrPosition = -1;
    int m_attrTexCoord = -1;
    int m_uniMatrix = -1;
    int m_uniSampler[4] = {-1, -1, -1, -1};  // Y or RGBA, U or UV, V

    const float* m_matrix = nullptr;  // column-major mat3 of the type

    bool m_gles3 = false;
    unsigned int m_framebuffer = 0;
    unsigned int m_quadBuffer = 0;
    unsigned int m_vertexArray = 0;  // GLES 3 only
    PlaneTexture m_output;
    PlaneTexture m_planeY, m_planeUV, m_planeU, m_planeV;
    PlaneTexture m_rgbaInput;  // the uploaded frame of cvtRGBA2YUV

    std::vector<uint8_t> m_readback;  // full-resolution YUV read from the GPU
};

}  // namespace VQE
