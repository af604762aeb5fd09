#include "algorithm_graph/Advance/blit/GLES20Env.h"

#include <GLES2/gl2.h>

#include <cstring>

#include "foundation/log/LELogSystem.h"

namespace Zask {

const float vertices[8] = {-1.f, -1.f, 1.f, -1.f, 1.f, 1.f, -1.f, 1.f};
const uint8_t indices[16] = {0, 1, 2, 3, 3, 2, 1, 0, 1, 0, 3, 2, 2, 3, 0, 1};

namespace {

const char* kRgbaVertex =
    "attribute vec2 aPosition;\nattribute vec2 aTexcoord;\nvarying vec2 vTexCoord;\nvoid main() {\n"
    "  gl_Position = vec4(aPosition, 0.0, 1.0);\n  vTexCoord = aTexcoord;\n}\n";
const char* kRgbaFragment =
    "precision lowp float;\nvarying vec2 vTexCoord;\nuniform sampler2D tex;\nuniform bool flipRb; \nvoid main() {\n"
    "  vec4 color = texture2D(tex, vTexCoord);\n  gl_FragColor = flipRb ? color.bgra : color.rgba;}\n";

// The gray pass covers the left quarter of the viewport: output texel k holds
// the luma of output columns 4k .. 4k+3.  uv is the texture coordinate at
// column k ("columns": the viewport's first column and a quarter of its
// width); "unit" is the texture-coordinate step of one output column (any
// direction, so turned reads pack along the output row too), hence column
// 4k+m lies (3k + m) steps further.
const char* kGrayVertex =
    "attribute vec2 aPosition;\nattribute vec2 aTexcoord;\nvarying vec2 uv;\nvoid main() {\n"
    "gl_Position = vec4(aPosition,  0.0, 1.0);\nuv = aTexcoord;\n}\n";
const char* kGrayFragment =
    "precision highp float;\nuniform sampler2D inputImage;\nuniform bool flipRb; \nuniform vec2 unit;\n"
    "uniform vec2 columns;\nvarying vec2 uv;\n"
    "float luma(vec4 p) {\n"
    "  return flipRb ? (0.299 * p.b + 0.587 * p.g + 0.114 * p.r) : (0.299 * p.r + 0.587 * p.g + 0.114 * p.b);\n"
    "}\n"
    "void main() {\n"
    "float k = floor(gl_FragCoord.x) - columns.x;\n"
    "if (k >= columns.y) discard;\n"
    "vec2 base = uv + 3.0 * k * unit;\n"
    "gl_FragColor = vec4(luma(texture2D(inputImage, base)), luma(texture2D(inputImage, base + unit)),\n"
    "                    luma(texture2D(inputImage, base + 2.0 * unit)), luma(texture2D(inputImage, base + 3.0 * unit)));\n"
    "}\n";

uint32_t buildProgram(const char* vertexSource, const char* fragmentSource, bool& ok) {
    GLuint vs = createShader(vertexSource, GL_VERTEX_SHADER);
    GLuint fs = createShader(fragmentSource, GL_FRAGMENT_SHADER);
    GLint compiled = 0;
    glGetShaderiv(vs, GL_COMPILE_STATUS, &compiled);
    ok = ok && compiled;
    glGetShaderiv(fs, GL_COMPILE_STATUS, &compiled);
    ok = ok && compiled;
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "aPosition");
    glBindAttribLocation(program, 1, "aTexcoord");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ok = ok && linked;
    glDeleteShader(vs);
    glDeleteShader(fs);
    return program;
}

}  // namespace

bool currentContextIsEs3() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // "OpenGL ES N.M ..."; anything unreadable is taken as ES 2.
    return version && std::strncmp(version, "OpenGL ES ", 10) == 0 && version[10] >= '3' && version[10] <= '9';
}

uint32_t createShader(const char* source, uint32_t kind) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

bool createEnvResource(GLES20Env* env) {
    if (!env) return false;
    env->es3 = currentContextIsEs3();
    glGenTextures(1, &env->sourceTexture);
    glGenTextures(1, &env->targetTexture);
    bool ok = true;
    env->rgbaProgram = buildProgram(kRgbaVertex, kRgbaFragment, ok);
    env->grayProgram = buildProgram(kGrayVertex, kGrayFragment, ok);
    glUseProgram(env->rgbaProgram);
    env->rgbaFlipRb = glGetUniformLocation(env->rgbaProgram, "flipRb");
    env->rgbaTex = glGetUniformLocation(env->rgbaProgram, "tex");
    glUniform1i(env->rgbaFlipRb, 0);
    glUniform1i(env->rgbaTex, 0);
    glUseProgram(env->grayProgram);
    env->grayFlipRb = glGetUniformLocation(env->grayProgram, "flipRb");
    env->grayInputImage = glGetUniformLocation(env->grayProgram, "inputImage");
    env->grayUnit = glGetUniformLocation(env->grayProgram, "unit");
    env->grayColumns = glGetUniformLocation(env->grayProgram, "columns");
    glUniform1i(env->grayInputImage, 0);
    glUseProgram(0);
    env->valid = ok;
    if (!ok) LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "Blit env program build failed");
    return ok;
}

void releaseEnvResource(GLES20Env* env) {
    if (!env) return;
    glDeleteProgram(env->rgbaProgram);
    glDeleteProgram(env->grayProgram);
    glDeleteTextures(1, &env->sourceTexture);
    glDeleteTextures(1, &env->targetTexture);
    env->rgbaProgram = env->grayProgram = env->sourceTexture = env->targetTexture = 0;
    env->targetWidth = env->targetHeight = 0;
    env->targetInternalFormat = 0;
    env->valid = false;
}

void getTransformVertices(float out[8], LEFlipMode flip, LERotateMode rotate) {
    int order[4] = {0, 1, 2, 3};
    int r = static_cast<int>(rotate) & 3;
    int rotated[4];
    for (int i = 0; i < 4; ++i) rotated[(i + r) & 3] = order[i];
    int f = static_cast<int>(flip) & 3;
    for (int i = 0; i < 4; ++i) {
        int corner = rotated[indices[4 * f + i]];
        out[2 * i] = vertices[2 * corner];
        out[2 * i + 1] = vertices[2 * corner + 1];
    }
}

void getClampedTexcoord(float out[8], int32_t W, int32_t H, int32_t x, int32_t y, int32_t w, int32_t h) {
    float fw = W > 0 ? static_cast<float>(W) : 1.f;
    float fh = H > 0 ? static_cast<float>(H) : 1.f;
    float left = static_cast<float>(x) / fw, right = static_cast<float>(x + w) / fw;
    float bottom = static_cast<float>(y) / fh, top = static_cast<float>(y + h) / fh;
    const float coords[8] = {left, bottom, right, bottom, right, top, left, top};
    for (int i = 0; i < 8; ++i) out[i] = coords[i];
}

}  // namespace Zask
