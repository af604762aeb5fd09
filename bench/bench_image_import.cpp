// The scene engine's picture importer (PngImporter::Load of a 1024 x 1024
// RGBA PNG file) against stbi_load_from_memory of the same bytes, side by
// side in one run: with straight alpha (the stb_image road) and with the
// default settings (the premultiplying platform decoder).

#include <benchmark/benchmark.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchSceneEngine.h"
#include "bench/BenchTiming.h"
#include "scene_engine/Runtime/Engine/AssetModule/Importer/ImageImporters.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"

namespace {

using namespace LustrinEngine;

constexpr int kSide = 1024;

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
}

struct Fixture {
    std::vector<unsigned char> png;
    std::string path;

    Fixture() {
        bench::startSceneEngine(nullptr);
        // Smooth gradients with some noise and a varying alpha, like a sticker.
        std::vector<unsigned char> rgba(size_t(kSide) * kSide * 4);
        unsigned seed = 12345;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                seed = seed * 1103515245u + 12345u;
                unsigned char* p = &rgba[(size_t(y) * kSide + x) * 4];
                p[0] = (unsigned char)(x / 4 + (seed >> 28));
                p[1] = (unsigned char)(y / 4);
                p[2] = (unsigned char)((x + y) / 8);
                p[3] = (unsigned char)(((x - 512) * (x - 512) + (y - 512) * (y - 512)) / 1024);
            }
        stbi_write_png_to_func(appendBytes, &png, kSide, kSide, 4, rgba.data(), kSide * 4);
        path = "/tmp/calv_bench_image_import.png";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            std::fwrite(png.data(), 1, png.size(), f);
            std::fclose(f);
        }
    }
    ~Fixture() { std::remove(path.c_str()); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void run(benchmark::State& state, bool premultiplied) {
    Fixture& f = fixture();
    SharePtr<Image> image(lustrin_create_object<Image>());
    image->initInnerAlphaPremul(premultiplied);
    image->initOuterAlphaPremul(false);
    PngImporter importer;
    bool ok = true;
    const bench::SideBySide t = bench::timeSideBySide(
        state, [&] { ok = importer.Load(image.get(), f.path.c_str()) && ok; },
        [&] {
            int w = 0, h = 0, n = 0;
            unsigned char* p = stbi_load_from_memory(f.png.data(), int(f.png.size()), &w, &h, &n, 0);
            benchmark::DoNotOptimize(p);
            stbi_image_free(p);
        });
    if (!ok) state.SkipWithError("the importer failed");
    bench::reportSideBySide(state, t, "importer_ms", "stbi_load_ms");
}

void BM_PngImporterStraight(benchmark::State& state) { run(state, false); }
void BM_PngImporterPremultiplied(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_PngImporterStraight)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PngImporterPremultiplied)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
