// The Pomel kinds of the brow, lash and pupil parts through the makeup filter
// on the astronaut with the 248-point Pomel model and its 287-point standard
// face: they draw on the fixture, and the pupil's pooled intermediate texture
// goes back to the pool after the cut-off.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/Features/FaceMakeupV2/filter/FaceBrowV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/FacePupilV2Filter.h"
#include "effect/Features/FaceMakeupV2/param/tests/ParamTestSupport.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupPartTestSupport.h"
#include "render_core/core/TextureManager.h"

namespace {

using makeup_test::PackageImage;

constexpr int kSize = 512;

class GlMakeupPomelPartsTest : public makeup_test::GlMakeupPartTest {
protected:
    void loadPomel(const std::string& name, const std::string& part) {
        VQE::MakeupV2::registerMakeupPart(VQE::MAKEUP_PART_PUPIL_POMEL, [] { return new VQE::FacePupilPomelFilter(); });
        photo = beauty_test::demoFrame(kSize, kSize);
        makeup_test::PackageSpec spec = makeup_test::standardSpec("standface287.txt");
        spec.sdkType = 3;
        spec.extraKeys = R"("forceReadFaceParam": true, )";
        spec.version = "4.0";
        spec.parts = {part};
        loadWithImages(name, spec,
                       {PackageImage{"m/m000.png", 8, 8, makeup_test::solid(8, 8, {200, 30, 30, 220})},
                        PackageImage{"m/m002.png", 8, 8, makeup_test::solid(8, 8, {255, 255, 255, 100})},
                        PackageImage{"m/mask000.png", 8, 8, makeup_test::solid(8, 8, {255, 255, 255, 255})}},
                       kSize, kSize, photo);
        makeup_test::AstronautFixture fixture;
        makeup_test::loadAstronaut(fixture);
        detections.reset(new makeup_test::Detections(fixture.landmarks, 1, kSize, kSize));
        detections->faces.face_info.extra_infos[0] = param_test::extraRecord(fixture);
    }
    long changedPixels() {
        const std::vector<unsigned char> out = read(filter->getOutputTexture());
        long changed = 0;
        for (size_t i = 0; i < out.size(); i += 4)
            changed += out[i] != photo[i] || out[i + 1] != photo[i + 1] || out[i + 2] != photo[i + 2];
        return changed;
    }

    std::vector<unsigned char> photo;
};

std::string pomelPart(const char* type, const char* extra = "") {
    return std::string(R"({"filterType": ")") + type + R"(", "zPosition": 2, "intensity": 1, "blendMode": 0, )" +
           makeup_test::imageEntry("2d_sequence_resources", "m/", "m") + ", " +
           makeup_test::imageEntry("blend_resources", "m/", "m") + ", " +
           makeup_test::imageEntry("mask_resources", "m/", "mask") + extra + "}";
}

// Each Pomel kind draws on the fixture face with the default material matrix.
TEST_F(GlMakeupPomelPartsTest, EachKindDrawsOnTheFixture) {
    for (const char* type : {"brow_pomel", "jiemao_pomel", "pupil_pomel"}) {
        loadPomel(type, pomelPart(type, R"(, "pupilV2Param": {"enableReflect": true, "reflectBlendMode": 0, "reflectIntensity": 0.5})"));
        frame(1);
        EXPECT_GT(changedPixels(), 20) << type;
    }
    CALV_EXPECT_NO_GL_ERROR();
}

// The Pomel brow's displaced points are its face points: thinIntensity moves nothing.
TEST_F(GlMakeupPomelPartsTest, BrowThinIntensityHasNoEffect) {
    std::vector<std::vector<unsigned char>> outs;
    for (const char* thin : {"0", "1"}) {
        loadPomel(std::string("thin") + thin,
                  pomelPart("brow_pomel", (std::string(R"(, "browV2Param": {"thinIntensity": )") + thin + "}").c_str()));
        frame(1);
        outs.push_back(read(filter->getOutputTexture()));
    }
    EXPECT_EQ(outs[0], outs[1]);
    CALV_EXPECT_NO_GL_ERROR();
}

// With the pooled mode the intermediate texture is taken from the pool for
// the frame and handed back (occupancy 0) after the cut-off pass.
TEST_F(GlMakeupPomelPartsTest, PooledPupilTextureIsReleased) {
    loadPomel("pooled", pomelPart("pupil_pomel"));
    auto* part = dynamic_cast<VQE::FacePupilPomelFilter*>(filter->getParts().at(0).get());
    ASSERT_TRUE(part);
    part->setMakeupV2Flag(true);
    for (int f = 0; f < 2; ++f) {
        frame(1);
        EXPECT_GT(changedPixels(), 20);
        EXPECT_EQ(part->getRtTexture(), nullptr);
        VRC::TextureManager* textures = m_engine->getTextureManager();
        EXPECT_GE(textures->getPoolSize(), 1u) << "the texture came from the pool";
        EXPECT_EQ(textures->findAllValidTextureFromPool().size(), textures->getPoolSize())
            << "every pooled texture is free again";
    }
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
