#pragma once
// A synthetic kind-2 face mesh: per face a 9 x 17 grid of 153 vertices over
// a rectangle of the mesh image, two triangles a cell, with the face records
// that go with it.  No landed producer makes such meshes yet.  Also an owner
// with a render cache.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceMesh.h"
#include "effect/base/RenderCache.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "render_core/core/CBundle.h"

namespace face_mesh_test {

constexpr int kColumns = 9, kRows = 17;

struct SyntheticMesh {
    static constexpr int kWidth = 200, kHeight = 100;
    std::array<std::vector<float>, 6> vertices;
    std::vector<uint16_t> flist;
    face_fitting_mesh_config_st cfg;
    algorithm_result_face_mesh_st mesh;
    std::unique_ptr<algorithm_result_face_st> faces = std::make_unique<algorithm_result_face_st>();

    // `count` faces; face f's grid covers x0 + 0.3 f .. x0 + 0.3 f + 0.25 of
    // the width, 0.2 .. 0.8 of the height.  Landmark i of every face sits at
    // (i + 0.5, 3 + 0.5 i) pixels.
    explicit SyntheticMesh(int count, int kind = 2) {
        for (int r = 0; r + 1 < kRows; ++r)
            for (int c = 0; c + 1 < kColumns; ++c) {
                const uint16_t a = static_cast<uint16_t>(r * kColumns + c);
                for (uint16_t i : {a, uint16_t(a + 1), uint16_t(a + kColumns), uint16_t(a + 1),
                                   uint16_t(a + kColumns + 1), uint16_t(a + kColumns)})
                    flist.push_back(i);
            }
        cfg.version_code = kind;
        cfg.flist = flist.data();
        cfg.flist_count = static_cast<int32_t>(flist.size());
        mesh.face_mesh_cfg = &cfg;
        mesh.view_width = kWidth;
        mesh.view_height = kHeight;
        mesh.face_mesh_info_count = count;
        faces->face_info.face_count = count;
        for (int f = 0; f < count; ++f) {
            const float x0 = (0.1f + 0.3f * f) * kWidth, y0 = 0.2f * kHeight;
            for (int i = 0; i < kColumns * kRows; ++i) {
                vertices[f].push_back(x0 + 0.25f * kWidth * (i % kColumns) / (kColumns - 1));
                vertices[f].push_back(y0 + 0.6f * kHeight * (i / kColumns) / (kRows - 1));
                vertices[f].push_back(7.f);
            }
            mesh.face_mesh_info[f].vertex = vertices[f].data();
            mesh.face_mesh_info[f].vertex_count = static_cast<int32_t>(vertices[f].size());
            for (int i = 0; i < 106; ++i)
                faces->face_info.base_infos[f].points_array[i] = AIPoint{i + 0.5f, 3.f + 0.5f * i};
            faces->face_info.extra_infos[f].lips_count = 0;
        }
    }

    void put(VRC::CBundle& bundle) {
        bundle.SetHandle("3dfacemesh", &mesh);
        bundle.SetHandle("facedetect", faces.get());
    }
};

// An owner that answers as the effect manager, with a render cache of its own.
class CacheOwner : public VQE::EffectInterface {
public:
    VQE::RenderCache* getRenderCache() override { return &cache; }
    bool isEffectManager() const override { return true; }
    VQE::RenderCache cache;
};

}  // namespace face_mesh_test
