// Rewriting the positions and colours of a 20,000-vertex mesh in place
// through stride iterators and uploading it when its render description is
// asked for, against a plain loop into a float array and a raw
// glBufferSubData of the same bytes, side by side in one run on one ES3
// context.  Both finish (glFinish).

#include <benchmark/benchmark.h>
#include <GLES3/gl3.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/BenchSceneEngine.h"
#include "bench/BenchTiming.h"
#include "platform/gl/GLContext.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Mesh/Mesh.h"

namespace {

using namespace LustrinEngine;

constexpr int kVertices = 20000;
constexpr int kFloats = 7;  // POSITION 3, COLOR 4

struct Fixture {
    std::unique_ptr<platform::GLContext> context;
    Quorer* quorer = nullptr;
    SharePtr<Mesh> mesh;
    std::vector<float> plain;
    GLuint raw = 0;
    float phase = 0;

    bool init() {
        quorer = bench::startSceneEngineOnGl(context);
        if (!quorer) return false;
        mesh = lustrin_create_object<Mesh>();
        const LTGVertexAttribType layout[] = {LTGVertexAttribType::POSITION, LTGVertexAttribType::COLOR};
        mesh->setVertexAttribDesc(Mesh::createVertexAttribLayout(layout, 2));
        mesh->setVertexCount(kVertices);
        SharePtr<SubMesh> sub(lustrin_create_object<SubMesh>());
        sub->setIndices16(PrimitiveVector<unsigned short>({0, 1, 2}));
        mesh->addSubMesh(sub);
        // Created, then renewed: the loop measures in-place updates.
        for (int i = 0; i < 2; ++i) {
            mesh->setVertexDirty();
            mesh->getSubMesh(0)->getRenderMesh();
        }
        plain.assign(size_t(kVertices) * kFloats, 0.0f);
        glGenBuffers(1, &raw);
        glBindBuffer(GL_ARRAY_BUFFER, raw);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(plain.size() * sizeof(float)), nullptr, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glFinish();
        return mesh->getVBOHandle() != nullptr;
    }

    void oursFrame() {
        phase += 0.01f;
        StrideIterator<Vector3f> p = mesh->getVertexBegin();
        StrideIterator<Vector4f> c = mesh->getColorBegin();
        for (int i = 0; i < kVertices; ++i, ++p, ++c) {
            const float t = phase + float(i) * 0.001f;
            *p = Vector3f(t, t * 0.5f, 0.0f);
            *c = Vector4f(t, 1.0f - t, 0.5f, 1.0f);
        }
        mesh->setVertexDirty();
        benchmark::DoNotOptimize(mesh->getSubMesh(0)->getRenderMesh().buffers[0].buffer);
        glFinish();
    }

    void theirsFrame() {
        float* out = plain.data();
        for (int i = 0; i < kVertices; ++i, out += kFloats) {
            const float t = phase + float(i) * 0.001f;
            out[0] = t;
            out[1] = t * 0.5f;
            out[2] = 0.0f;
            out[3] = t;
            out[4] = 1.0f - t;
            out[5] = 0.5f;
            out[6] = 1.0f;
        }
        glBindBuffer(GL_ARRAY_BUFFER, raw);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(plain.size() * sizeof(float)), plain.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glFinish();
    }
};

Fixture& fixture() {
    static Fixture f;
    static bool ok = f.init();
    (void)ok;
    return f;
}

void BM_MeshRewriteAndUpload(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.mesh || !f.raw) {
        state.SkipWithError("no ES3 context");
        return;
    }
    const bench::SideBySide t =
        bench::timeSideBySide(state, [&] { f.oursFrame(); }, [&] { f.theirsFrame(); });
    bench::reportSideBySide(state, t, "mesh_ms", "raw_ms");
}

}  // namespace

BENCHMARK(BM_MeshRewriteAndUpload)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
