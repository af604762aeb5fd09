// The eye-part filters through the makeup filter on the demo photo: the
// shadow lands on the eye-part mesh and both textures of the pair hold it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/filter/BufferedTextureV2.h"
#include "effect/Features/FaceMakeupV2/filter/FaceEyePartFilter.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupPartFactory.h"
#include "effect/Features/FaceMakeupV2/param/tests/ParamTestSupport.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupMeshReference.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupMeshTestSupport.h"

namespace {

using makeup_test::solidImage;

std::string eyePart(const std::string& extra = "") {
    return R"({"filterType": "eye_part", "zPosition": 6, "intensity": 1, "blendMode": 0, )"
           R"("rect": {"x": 0, "y": 0, "width": 512, "height": 512}, )" + extra +
           R"("2d_sequence_resources": {"imageCount": 1, "path": "eye/", "name": "e", "imageInterval": 0}})";
}

class GlMakeupEyePartTest : public makeup_test::GlMakeupMeshTest {
protected:
    long changed(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        long n = 0;
        for (size_t i = 0; i < a.size(); i += 4) n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
        return n;
    }
};

TEST_F(GlMakeupEyePartTest, ShadowLandsOnTheEyesAndBothTexturesHoldIt) {
    loadWith("eye", {eyePart()}, {solidImage("eye/e000.png", 8, 8, 150, 40, 160)});
    setFrame(photo);
    frame(1);
    const std::vector<unsigned char> result = read(filter->getOutputTexture());
    EXPECT_GT(changed(result, photo), 200) << "the eye regions are painted";
    // The part draws in place: the input holds the result, and the copy in
    // the other texture of the pair agrees over the mesh.
    EXPECT_EQ(result, read(input.get()));
    const auto& eyes = *filter->getFaceParams().at(0)->getEyePartVertex();
    ASSERT_FALSE(eyes.empty());
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlMakeupEyePartTest, OpacityZeroHidesAFace) {
    loadWith("eye_opacity", {eyePart()}, {solidImage("eye/e000.png", 8, 8, 150, 40, 160)});
    filter->setIntensityOpacity("eye_part+6", {0.0f, 1.0f});
    detections.reset(new makeup_test::Detections(makeup_test::astronautLandmarks(), 2, kSize, kSize));
    for (int i = 0; i < 106; ++i) detections->faces.face_info.base_infos[1].points_array[i].x += 150.f;
    const std::vector<unsigned char> out = drawPhoto(2);
    for (int f = 0; f < 2; ++f) {
        const auto& p = *filter->getFaceParams().at(static_cast<size_t>(f))->getEyePartVertex();
        long n = 0;
        for (const VRC::Vec2& v : p) {
            const int x = static_cast<int>(v.x), y = static_cast<int>(v.y);
            if (x < 0 || y < 0 || x >= kSize || y >= kSize) continue;
            const size_t i = (static_cast<size_t>(y) * kSize + x) * 4;
            n += out[i] != photo[i] || out[i + 1] != photo[i + 1] || out[i + 2] != photo[i + 2];
        }
        if (f == 0) EXPECT_EQ(n, 0) << "face 0 at opacity 0";
        else EXPECT_GT(n, 0) << "face 1 at opacity 1";
    }
}

// Opacities [0, 1] on two faces, against the CPU reference of the mesh draw:
// the first face's eyes stay as they were, the second's take the material.
TEST_F(GlMakeupEyePartTest, FaceOpacitiesFollowTheReference) {
    constexpr int kMat = 64;
    const std::vector<unsigned char> material = makeup_test::gradientMaterial(kMat, kMat);
    loadWith("eye_opacity_reference", {eyePart()}, {makeup_test::MeshPackageImage{"eye/e000.png", material, kMat, kMat}});
    filter->setIntensityOpacity("eye_part+6", {0.0f, 1.0f});
    detections.reset(new makeup_test::Detections(makeup_test::astronautLandmarks(), 2, kSize, kSize));
    for (int i = 0; i < 106; ++i) detections->faces.face_info.base_infos[1].points_array[i].x += 150.f;
    const std::vector<unsigned char> out = drawPhoto(2);

    VQE::FaceBaseV2Param& standard = *filter->getStandardFace();
    const double opacities[2] = {0.0, 1.0};
    makeup_test::MeshLayer both, first;
    for (int f = 0; f < 2; ++f) {
        VQE::FaceBaseV2Param& face = *filter->getFaceParams().at(static_cast<size_t>(f));
        both.add(*face.getEyePartVertex(), *standard.getEyePartVertex(), *standard.getEyePartTriangle(),
                 opacities[f], 0, 0, 512, 512);
        if (f == 0)
            first.add(*face.getEyePartVertex(), *standard.getEyePartVertex(), *standard.getEyePartTriangle(), 0, 0,
                      0, 512, 512);
    }
    long covered = 0;
    const std::vector<unsigned char> want =
        makeup_test::drawLayer(photo, kSize, kSize, makeup_test::premultiplied(material), kMat, kMat, both, 1.0,
                               makeup_test::FrameRule::Everywhere, out, &covered);
    EXPECT_GT(covered, 400) << "both faces' eye meshes are on the frame";
    EXPECT_GT(changed(want, photo), 200) << "the second face takes the material";
    expectImage(out, want, kSize, kSize, 2, "eye_opacity_reference");

    // Every pixel the first face's eye mesh covers is exactly the photo's.
    const mesh_probe::Coverage cover = mesh_probe::rasterise(first.vertices, first.indices, kSize, kSize);
    long kept = 0, moved = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            if (cover.at(x, y).triangle < 0) continue;
            const size_t i = (static_cast<size_t>(y) * kSize + x) * 4;
            ++kept;
            moved += !std::equal(&out[i], &out[i + 4], &photo[i]);
        }
    EXPECT_GT(kept, 200);
    EXPECT_EQ(moved, 0) << "face 0 at opacity 0 keeps the frame";
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlMakeupEyePartTest, HiddenScriptTriggeredPartFailsWithTheLogLine) {
    loadWith("eye_hidden", {eyePart(R"("triggerLua": 1, )")}, {solidImage("eye/e000.png", 8, 8, 150, 40, 160)});
    frame(1);
    VQE::MakeupBaseV2Filter& part = *filter->getParts().at(0);
    part.hide();
    makeup_test::VqeLogCapture log;
    VRC::CBundle bundle;
    EXPECT_FALSE(part.updateTexture(bundle, record(0), filter->getFaceParams().at(0).get()));
    EXPECT_EQ(log.count("getFrame() FAILED."), 1);
}

TEST_F(GlMakeupEyePartTest, ShadowFollowsTheSequenceFrame) {
    const unsigned char colours[3][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}};
    std::vector<makeup_test::MeshPackageImage> frames;
    for (int k = 0; k < 3; ++k)
        frames.push_back(solidImage("eye/e00" + std::to_string(k) + ".png", 8, 8, colours[k][0], colours[k][1],
                                    colours[k][2]));
    loadWith("eye_frames",
             {R"({"filterType": "eye_part", "zPosition": 6, "intensity": 1, "blendMode": 0, )"
              R"("rect": {"x": 0, "y": 0, "width": 512, "height": 512}, )"
              R"("2d_sequence_resources": {"imageCount": 3, "path": "eye/", "name": "e", "imageInterval": 0}})"},
             frames);
    frame(1);
    // The centre of the first eye-part triangle lies inside the mesh.
    const auto& points = *filter->getFaceParams().at(0)->getEyePartVertex();
    const auto& triangles = *filter->getStandardFace()->getEyePartTriangle();
    ASSERT_GE(triangles.size(), 3u);
    const float x = (points[triangles[0]].x + points[triangles[1]].x + points[triangles[2]].x) / 3.f;
    const float y = (points[triangles[0]].y + points[triangles[1]].y + points[triangles[2]].y) / 3.f;
    const size_t i = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
    VQE::MakeupBaseV2Filter& part = *filter->getParts().at(0);
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(part.seek(0, static_cast<unsigned>(k)));
        const std::vector<unsigned char> out = drawPhoto();
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[i + static_cast<size_t>(c)], colours[k][c], 2) << "frame " << k;
    }
}

// An eye part that shows the mesh its last all-faces draw uploaded.
class ShownEyePart : public VQE::FaceEyePartFilter {
public:
    const std::vector<VRC::Vec2>& positions() const { return m_positions; }
    const std::vector<uint16_t>& indices() const { return m_indices; }
};

// The 240-point model carries a sparse and a dense eye mesh (the same
// outline, triangulated differently): "useSparsePoint" false makes the
// all-faces draw take the dense one.
class GlMakeupDenseEyePartTest : public makeup_test::GlMakeupMeshTest {
protected:
    void SetUp() override {
        makeup_test::GlMakeupMeshTest::SetUp();
        VQE::MakeupV2::registerMakeupPart(VQE::MAKEUP_PART_EYE_PART, [] { return new ShownEyePart(); });
    }
    void TearDown() override {
        // The table's own class again, leaving other registrations alone.
        VQE::MakeupV2::registerMakeupPart(VQE::MAKEUP_PART_EYE_PART, [] { return new VQE::FaceEyePartFilter(); });
        makeup_test::GlMakeupMeshTest::TearDown();
    }
    void loadEye(const std::string& name, const char* sparse) {
        makeup_test::PackageSpec spec = makeup_test::standardSpec("standface240.txt");
        spec.sdkType = 2;
        spec.parts = {eyePart(std::string(R"("eyePartParam": {"useSparsePoint": )") + sparse + "}, ")};
        loadSpec(name, spec, {solidImage("eye/e000.png", 8, 8, 150, 40, 160)});
        makeup_test::AstronautFixture fixture;
        makeup_test::loadAstronaut(fixture);
        detections.reset(new makeup_test::Detections(fixture.landmarks, 1, kSize, kSize));
        detections->faces.face_info.extra_infos[0] = param_test::extraRecord(fixture);
    }
};

TEST_F(GlMakeupDenseEyePartTest, AllFacesDrawTakesTheMeshTheFlagNames) {
    for (const char* sparse : {"true", "false"}) {
        loadEye(std::string("eye_sparse_") + sparse, sparse);
        frame(1);
        const auto* part = dynamic_cast<ShownEyePart*>(filter->getParts().at(0).get());
        ASSERT_NE(part, nullptr);
        VQE::FaceBaseV2Param& face = *filter->getFaceParams().at(0);
        VQE::FaceBaseV2Param& standard = *filter->getStandardFace();
        const bool dense = std::string(sparse) == "false";
        const auto& points = dense ? *face.getDenseEyePartVertex() : *face.getEyePartVertex();
        const auto& triangles = dense ? *standard.getDenseEyePartTriangle() : *standard.getEyePartTriangle();
        ASSERT_FALSE(triangles.empty()) << sparse;
        EXPECT_EQ(part->positions(), points) << "useSparsePoint " << sparse;
        EXPECT_EQ(part->indices(), triangles) << "useSparsePoint " << sparse;
    }
    ASSERT_NE(*filter->getStandardFace()->getDenseEyePartTriangle(), *filter->getStandardFace()->getEyePartTriangle())
        << "the meshes must differ to tell them apart";
}

// The one-face draw ignores the flag: with the 106-point model, whose dense
// mesh is empty, the all-faces draw paints nothing while the one-face draw
// still paints the sparse mesh.
TEST_F(GlMakeupEyePartTest, OneFaceDrawKeepsTheSparseMesh) {
    loadWith("eye_one_face", {eyePart(R"("eyePartParam": {"useSparsePoint": false}, )")},
             {solidImage("eye/e000.png", 8, 8, 150, 40, 160)});
    setFrame(photo);
    frame(1);
    EXPECT_EQ(changed(read(filter->getOutputTexture()), photo), 0) << "no dense mesh, no all-faces draw";
    const VRC::SharePtr<VRC::Texture> before = upload(photo, kSize, kSize, "eye_one_in");
    const VRC::SharePtr<VRC::Texture> after = upload(photo, kSize, kSize, "eye_one_out");
    VQE::BufferedTextureV2 buffer(before.get(), after.get());
    VRC::CBundle bundle;
    ASSERT_TRUE(filter->getParts().at(0)->draw(bundle, record(0), filter->getFaceParams().at(0).get(), &buffer, 0));
    EXPECT_GT(changed(read(after.get()), photo), 200) << "the sparse eye regions are painted";
}

// A Pomel eye part without "stMatrix" reads its material at
// (2u - 0.5, 1 - (4v - 1.75)) of the template's eye UVs.
TEST_F(GlMakeupEyePartTest, PomelWithoutMatrixSamplesTheDefaultWindow) {
    constexpr int kMat = 64;
    const std::vector<unsigned char> material = makeup_test::gradientMaterial(kMat, kMat);
    // The 248-point Pomel model and its 287-point standard face carry the eye UVs.
    makeup_test::PackageSpec spec = makeup_test::standardSpec("standface287.txt");
    spec.sdkType = 3;
    spec.extraKeys = R"("forceReadFaceParam": true, )";
    spec.version = "4.0";
    spec.parts = {R"({"filterType": "eye_part_pomel", "zPosition": 6, "intensity": 1, "blendMode": 0, "stMatrix": [], )"
                  R"("2d_sequence_resources": {"imageCount": 1, "path": "eye/", "name": "e", "imageInterval": 0}})"};
    loadSpec("eye_pomel_default", spec, {makeup_test::MeshPackageImage{"eye/e000.png", material, kMat, kMat}});
    makeup_test::AstronautFixture fixture;
    makeup_test::loadAstronaut(fixture);
    detections.reset(new makeup_test::Detections(fixture.landmarks, 1, kSize, kSize));
    detections->faces.face_info.extra_infos[0] = param_test::extraRecord(fixture);
    frame(1);
    const std::vector<unsigned char> out = read(filter->getOutputTexture());
    VQE::FaceBaseV2Param& face = *filter->getFaceParams().at(0);
    VQE::FaceBaseV2Param& standard = *filter->getStandardFace();
    ASSERT_FALSE(face.getEyePartVertex()->empty());
    ASSERT_EQ(face.getEyePartVertex()->size(), standard.getUVDataByType(1)->size());
    makeup_test::MeshLayer layer;
    // (u - 0.25) / 0.5 = 2u - 0.5 and 1 - (v - 0.4375) / 0.25 = 1 - (4v - 1.75).
    layer.add(*face.getEyePartVertex(), *standard.getUVDataByType(1), *standard.getEyePartTriangle(), 1, 0.25, 0.4375,
              0.5, 0.25, true);
    long covered = 0;
    const std::vector<unsigned char> want =
        makeup_test::drawLayer(photo, kSize, kSize, makeup_test::premultiplied(material), kMat, kMat, layer, 1.0,
                               makeup_test::FrameRule::Everywhere, out, &covered);
    EXPECT_GT(covered, 200) << "the eye mesh covers the eyes";
    expectImage(out, want, kSize, kSize, 2, "eye_pomel_default");
    CALV_EXPECT_NO_GL_ERROR();
}

TEST(MakeupEyePomelMatrixTest, EmptyMatrixTakesTheDefault) {
    const VRC::Mat4 m = VQE::FaceEyePartPomelFilter::defaultMatrix();
    const VRC::Vec4 p = m * VRC::Vec4(0.5f, 0.75f, 0, 1);
    EXPECT_FLOAT_EQ(p.x, 2 * 0.5f - 0.5f);
    EXPECT_FLOAT_EQ(p.y, 4 * 0.75f - 1.75f);
}

}  // namespace
