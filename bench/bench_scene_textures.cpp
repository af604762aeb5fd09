// A scene-engine 2D texture's update path (storage of a 1280 x 720 RGBA8
// image, then syncResource) against raw glTexSubImage2D of the same bytes
// into one texture, on one ES3 context in one run.  Both finish (glFinish).

#include <benchmark/benchmark.h>
#include <GLES3/gl3.h>

#include <memory>
#include <vector>

#include "bench/BenchSceneEngine.h"
#include "platform/gl/GLContext.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture2D.h"

namespace {

using namespace LustrinEngine;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Fixture {
    std::unique_ptr<platform::GLContext> context;
    Quorer* quorer = nullptr;
    SharePtr<Image> image;
    SharePtr<Texture2D> texture;
    std::vector<unsigned char> bytes;
    GLuint raw = 0;

    bool init() {
        quorer = bench::startSceneEngineOnGl(context);
        if (!quorer) return false;
        bytes.resize(size_t(kWidth) * kHeight * 4);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (unsigned char)(i * 13);
        image = lustrin_create_object<Image>();
        image->load(bytes.data(), kWidth, kHeight, 1, LTGPixelFormat::RGBA8Unorm, LTGDataType::U8norm);
        texture = lustrin_create_object<Texture2D>();
        texture->setReadable(true);  // the same image is given again each time
        texture->storage(image.get());
        texture->syncResource();  // the first sync creates; the loop measures updates
        glGenTextures(1, &raw);
        glBindTexture(GL_TEXTURE_2D, raw);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glFinish();
        return !texture->getHandle().isNull();
    }
};

Fixture& fixture() {
    static Fixture f;
    static bool ok = f.init();
    (void)ok;
    return f;
}

void BM_Texture2DStorageSync(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.texture || f.texture->getHandle().isNull()) {
        state.SkipWithError("no ES3 context");
        return;
    }
    for (auto _ : state) {
        f.texture->storage(f.image.get());
        f.texture->syncResource();
        glFinish();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

void BM_RawTexSubImage2D(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.raw) {
        state.SkipWithError("no ES3 context");
        return;
    }
    for (auto _ : state) {
        glBindTexture(GL_TEXTURE_2D, f.raw);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, f.bytes.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        glFinish();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

}  // namespace

BENCHMARK(BM_Texture2DStorageSync)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RawTexSubImage2D)->Unit(benchmark::kMillisecond)->MinTime(1.0);
