#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "algorithm_graph/Algorithm/Hand/HandBuffer.h"
#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGAlgorithmEnums.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGBodyResultViews.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGFaceResultViews.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSceneResultViews.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSegmentationResultViews.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/tests/EngineFixture.h"

namespace calv_testing {
namespace {

using namespace LustrinEngine;

template <class T>
SharePtr<T> make() {
    return SharePtr<T>(new T());
}

// ---------------------------------------------------------------- reflection

class ResultViewRecords : public EngineTest {};

TEST_F(ResultViewRecords, PropertiesInTableOrderGetterOnly) {
    const std::vector<std::pair<const char*, std::vector<const char*>>> classes = {
        {"Face106Interface",
         {"rect", "score", "points_array", "visibility_array", "yaw", "pitch", "roll", "eye_dist", "ID",
          "tracking_cnt"}},
        {"FaceExtraInterface",
         {"eye_count", "eyebrow_count", "lips_count", "iris_count", "eye_left", "eye_right", "eyebrow_left",
          "eyebrow_right", "lips", "left_iris", "right_iris"}},
        {"FaceMouthMaskInterface", {"face_mask_size", "face_mask", "warp_mat", "ID", "image"}},
        {"FaceTeethMaskInterface", {"face_mask_size", "face_mask", "warp_mat", "ID", "image"}},
        {"FaceFaceMaskInterface", {"face_mask_size", "face_mask", "warp_mat", "ID", "image"}},
        {"FaceOcclusionInterface", {"prob", "id"}},
        {"CatFaceInterface", {"rect", "score", "points_array", "yaw", "pitch", "roll", "ID", "action"}},
        {"ARScanInfoInterface", {"status", "scannable_name", "target_area"}},
        {"TarselInfoInterface", {"type", "text", "points"}},
        {"FaceAttributeInterface", {"age", "attractive", "happyScore", "exp_probs", "boyProb", "gender", "exp_type"}},
        {"FacePetInfoInterface",
         {"face_pet_type", "rect", "score", "points_array", "yaw", "pitch", "roll", "Id", "action"}},
        {"FacePartBeautyConfigInterface", {"faceNum", "faceNum0", "faceNum1", "distance", "faceChange", "together"}},
        {"FacePartBeautyInfoInterface", {"beauty_id", "beauty_score", "features"}},
        {"FaceNewLandmarkInfoInterface", {"faceID", "points"}},
        {"GazeEstimationInfoInterface",
         {"face_id", "valid", "head_r", "head_t", "leye_pos", "reye_pos", "leye_gaze", "reye_gaze", "mid_gaze",
          "leye_pos2d", "reye_pos2d", "leye_gaze2d", "reye_gaze2d"}},
        {"TeethInfoInterface", {"face_id", "teeth_pts", "face_count", "image_width", "image_height"}},
        {"FaceGanInfoInterface",
         {"faceID", "doubleRate", "plumpRate", "objectType", "outWidth", "outHeight", "outChannel", "affine", "rect",
          "image_width", "image_height", "data"}},
        {"LaughGanInfoInterface",
         {"faceID", "affine", "width", "height", "image_width", "image_height", "image_data", "image"}},
        {"JointInfoInterface", {"jointNum", "key_points_xy", "key_points_r", "key_points_type"}},
        {"JointV2InfoInterface", {"number", "key_points_xy", "key_points_detected"}},
        {"HandInfoInterface",
         {"ID", "rect", "action", "rot_angle", "score", "rot_angle_bothhand", "key_points_xy", "key_points_is_detect",
          "key_points_extension_xy", "key_points_extension_is_detect", "key_points_3d", "key_points_3d_is_detect",
          "scale", "seq_action", "segment_data", "segment_width", "segment_height", "left_prob", "ring_r_trans",
          "ring_rt_trans", "ring_render_mode", "mask_width", "mask_height", "image"}},
        {"HandMaskInfoInterface", {"mask", "mask_width", "mask_height", "mask_image"}},
        {"SkeletonInfoInterface",
         {"ID", "rect", "key_points_xy", "key_points_detected", "key_points_score", "orientation"}},
        {"ActionDetectInfoInterface", {"ID", "index", "staticResult", "sequenceResult"}},
        {"ActionRecognitionInfoInterface", {"isValid", "actionLabel", "actionScore"}},
        {"FootInfoInterface",
         {"footId", "box", "left_prob", "foot_prob", "is_left", "key_points_xy", "key_points_is_detect", "segment",
          "segment_box", "u_model", "transMat"}},
        {"FootMaskInfoInterface", {"mask", "mask2", "mask_width", "mask_height", "mask_image", "mask_image2"}},
        {"NailInfoInterface", {"width", "height", "rtNum", "alpha_data", "alpha_image"}},
        {"NailKeyPointInfoInterface", {"nailRect", "kpts", "cls"}},
        {"WatchTryonInfoInterface", {"modelViewMatrix", "isLeft", "vertices", "triangles"}},
        {"HairResultInterface",
         {"rect", "reflection", "rotateType", "width", "height", "mask_data", "mAlphal", "mAlphac", "mAlphas",
          "new_rect", "mask"}},
        {"MattingResultInterface", {"width", "height", "mask_data", "take_this", "bgMask"}},
        {"SkyResultInterface", {"width", "height", "channel", "mask_data", "skyMask"}},
        {"ClothesSegInfoInterface",
         {"width", "height", "left", "top", "right", "bottom", "shiftX", "shiftY", "mask_data", "alphaMask"}},
        {"BuildingSegInfoInterface", {"width", "height", "shiftX", "shiftY", "mask_data", "mask"}},
        {"SceneNormalInfoInterface", {"width", "height", "mask_data", "mask"}},
        {"HeadSegInfoInterface",
         {"face_id", "alpha", "width", "height", "srcWidth", "srcHeight", "channel", "matrix", "cameraMatrix",
          "xScale", "yScale"}},
        {"GroundSegResultInterface", {"width", "height", "srcImageWidth", "srcImageHeight", "mask_data", "groundMask"}},
        {"HandObjectSegInfoInterface", {"width", "height", "mask_image"}},
        {"HdrNetInfoInterface",
         {"ccm", "ccm_bias", "shifts", "slopes", "channel_mix_weight", "channel_mix_bias", "grid"}},
        {"MangaInfoInterface",
         {"data", "width", "height", "channels", "type", "matrix", "affine", "image_width", "image_height", "image"}},
        {"KavenoInfoInterface", {"image", "width", "height", "image_width", "image_height", "affine"}},
        {"ObjectTrackInfoInterface", {"centerX", "centerY", "width", "height", "rotateAngle"}},
        {"FaceMeshConfigInterface", {"uvs", "flist"}},
        {"FaceMeshInfoInterface",
         {"ID", "param", "vertexes", "landmarks", "normals", "mvp", "modelMatrix", "rvec", "tvec", "scale", "tangents",
          "bitangents"}},
        {"HeadFittingInfoInterface",
         {"valid", "ID", "vertexes", "normals", "tangents", "bitangents", "uv", "triangle", "mvp", "modelMatrix",
          "viewMatrix", "projectMatrix", "landmarks2D", "project2D"}},
        {"AvatarDriveInfoInterface",
         {"alpha", "beta", "landmarks", "rot", "mvp", "mv", "affine_mat", "succ", "ID", "action", "width", "height"}},
        {"ObjectDetectInfoInterface", {"rect", "score", "Id"}},
        {"SceneRecogInfoInterface", {"prob", "satisfied"}},
        {"SceneRecogV3InfoInterface", {"id", "confidence", "thres", "satisfied", "name"}},
        {"MemojiMatchResourceInfoInterface", {}},
        {"MemojiMatchEmbeddingInfoInterface", {}},
        {"MemojiMatchMessageInterface",
         {"status", "percent", "gender", "faceshape", "nose", "bang", "skinColor", "hair", "brow", "eye", "mouth",
          "glasses", "beard", "hairColor", "mouthColor"}},
        {"SlamTouchInfoInterface", {"worldTransform", "touchDirty", "touchX", "touchY"}},
        {"SlamHitResultInterface", {}},
        {"SlamCircleInterface", {"hasEllipse", "ID", "radius", "position", "normal"}},
        {"SlamResultInterface",
         {"view", "projection", "colorCorrection", "enable", "trackStatus", "planeDetected", "trackingStateReason",
          "planeUpdate", "sizeOfFeaturePoints", "featurePoints", "withDepth", "depths", "planeTransform"}},
        {"BlingResultInterface", {"points"}},
        {"MugResultInterface", {"ID", "mug_region", "prob", "points"}},
        {"TrackingArInfoInterface",
         {"pose", "projection", "status", "objectId", "accuracy", "isMirrored", "planeImgWidth", "planeImgHeight",
          "planeImg"}},
        {"AfterEffectInfoInterface",
         {"time", "score", "face_score", "quality_score", "sharepness_score", "meaningless_score", "portrait_score"}},
    };
    for (const auto& entry : classes) {
        SCOPED_TRACE(entry.first);
        RTTI* record = RTTI::getRTTI(entry.first);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->getTypeName().str(), std::string("LustrinEngine::") + entry.first);
        EXPECT_EQ(record->getParent(), Object::getRTTIStatic());
        EXPECT_GE(record->getPoolIndex(), 0);
        ASSERT_EQ(record->getProperties().size(), entry.second.size());
        for (size_t i = 0; i < entry.second.size(); ++i) {
            const Property* p = record->getProperties()[i];
            EXPECT_EQ(p->getName(), entry.second[i]);
            EXPECT_EQ(p->getFlags(), 2);
            EXPECT_NE(p->getGetter(), nullptr);
            EXPECT_EQ(p->getSetter(), nullptr) << p->getName();
            EXPECT_EQ(p->getGetter()->getName(), std::string("get") + entry.second[i]);
        }
    }
    Method* hasAction = RTTI::getRTTI("Face106Interface")->getMethod(Name("hasAction"), false);
    ASSERT_NE(hasAction, nullptr);
    ASSERT_EQ(hasAction->getArgs().size(), 1u);
    EXPECT_EQ(hasAction->getArgs()[0].name, "action");
    ASSERT_NE(RTTI::getRTTI("LEAlgorithmManager"), nullptr);
    ASSERT_NE(RTTI::getRTTI("LEAlgorithmResult"), nullptr);
}

// The bridge's classes register in their fixed order (the calibration,
// capture and follow classes, which come first, belong to later work).
TEST_F(ResultViewRecords, ClassesRegisterInTheirFixedOrder) {
    const std::vector<std::string> order = {
        "LEAlgorithmManager", "LEAlgorithmResult", "JointInfoInterface", "JointV2InfoInterface", "Face106Interface",
        "FaceExtraInterface", "FaceMouthMaskInterface", "FaceTeethMaskInterface", "FaceFaceMaskInterface",
        "FaceOcclusionInterface", "AvatarDriveInfoInterface", "FaceAttributeInterface", "CatFaceInterface",
        "MattingResultInterface", "HairResultInterface", "SkyResultInterface", "HandInfoInterface",
        "HandMaskInfoInterface", "SkeletonInfoInterface", "ActionDetectInfoInterface",
        "ActionRecognitionInfoInterface", "ARScanInfoInterface", "FaceGanInfoInterface", "ObjectDetectInfoInterface",
        "FacePetInfoInterface", "ClothesSegInfoInterface", "BuildingSegInfoInterface", "SceneNormalInfoInterface",
        "HeadSegInfoInterface", "FacePartBeautyInfoInterface", "FacePartBeautyConfigInterface", "TarselInfoInterface",
        "SceneRecogInfoInterface", "MugResultInterface", "FaceMeshInfoInterface", "FaceMeshConfigInterface",
        "SlamTouchInfoInterface", "SlamHitResultInterface", "SlamCircleInterface", "SlamResultInterface",
        "BlingResultInterface", "LaughGanInfoInterface", "GroundSegResultInterface", "FootInfoInterface",
        "FootMaskInfoInterface", "KavenoInfoInterface", "SceneRecogV3InfoInterface", "HeadFittingInfoInterface",
        "GazeEstimationInfoInterface", "TeethInfoInterface", "NailInfoInterface", "NailKeyPointInfoInterface",
        "MemojiMatchResourceInfoInterface", "MemojiMatchEmbeddingInfoInterface", "MemojiMatchMessageInterface",
        "MangaInfoInterface", "HdrNetInfoInterface", "TrackingArInfoInterface", "HandObjectSegInfoInterface",
        "ObjectTrackInfoInterface", "FaceNewLandmarkInfoInterface", "AfterEffectInfoInterface",
        "WatchTryonInfoInterface"};
    std::vector<std::string> registered;
    for (RTTI* child : Object::getRTTIStatic()->getChildren()) {
        const std::string name = child->getName().str();
        if (std::find(order.begin(), order.end(), name) != order.end()) registered.push_back(name);
    }
    EXPECT_EQ(registered, order);
}

TEST_F(ResultViewRecords, EnumMembers) {
    auto entries = [](const char* name) {
        std::vector<std::pair<std::string, int>> out;
        for (const auto& e : RTTI::getRTTI(name)->getEnumEntries()) out.emplace_back(e.first.str(), e.second);
        return out;
    };
    EXPECT_EQ(entries("SnapShotRet"),
              (std::vector<std::pair<std::string, int>>{{"Disable", 0}, {"True", 2}, {"False", 1}}));
    auto hand = entries("HandAction");
    ASSERT_EQ(hand.size(), 49u);
    EXPECT_EQ(hand[19], (std::pair<std::string, int>{"UNKNOWN", 19}));
    EXPECT_EQ(hand[39], (std::pair<std::string, int>{"NARUTO7", 39}));
    EXPECT_EQ(hand[47], (std::pair<std::string, int>{"MAX_COUNT", 47}));
    EXPECT_EQ(hand[48], (std::pair<std::string, int>{"UNDETECT", 99}));
    for (int v = 48; v < 99; ++v) EXPECT_EQ(RTTI::getRTTI("HandAction")->getEnumName(v).str(), "") << v;
    EXPECT_EQ(entries("FaceAttrGender"),
              (std::vector<std::pair<std::string, int>>{{"UNKNOWN", -1}, {"MALE", 1}, {"FEMALE", 2}}));
    EXPECT_EQ(entries("FaceAction").size(), 9u);
    EXPECT_EQ(entries("LEPersonKeyPointType").back(), (std::pair<std::string, int>{"kLeftHand", 19}));
    EXPECT_EQ(entries("CalibrationType").back(), (std::pair<std::string, int>{"UNKNOW", 255}));
    // Not in the start-up registration: no members.
    EXPECT_EQ(RTTI::getRTTI("TrackerType"), nullptr);
}

// ---------------------------------------------------------------- views over records

TEST(ResultViews, HasActionRows) {
    auto face = make<Zask::Face106>();
    face->action = 2 | 4 | 64;
    auto view = make<Face106Interface>();
    view->setRecord(face.get());
    struct Row {
        unsigned action;
        bool expected;
    };
    for (const Row& row : {Row{0, false}, Row{2, true}, Row{2 + 4, true}, Row{2 + 8, false}, Row{128, false},
                           Row{2 + 4 + 64, true}})
        EXPECT_EQ(view->hasAction(row.action), row.expected) << row.action;
    EXPECT_FALSE(make<Face106Interface>()->hasAction(2)) << "no record";
}

TEST(ResultViews, ArraysShareTheRecordsStorage) {
    auto face = make<Zask::Face106>();
    face->points_array = {Vector2f(0.25f, 0.5f), Vector2f(0.75f, 1.0f)};
    face->rect[0] = 1.f;
    face->rect[3] = 4.f;
    auto view = make<Face106Interface>();
    view->setRecord(face.get());
    PrimitiveVector<Vector2f> points = view->points_array();
    EXPECT_EQ(points.items().data(), face->points_array.data());
    EXPECT_EQ(view->rect(), Rect(1.f, 0.f, 0.f, 4.f));

    // Other shapes come as fresh arrays of the view's type.
    auto teeth = make<Zask::TeethInfo>();
    teeth->points = {1.f, 2.f, 3.f, 4.f, 5.f};
    auto teethView = make<TeethInfoInterface>();
    teethView->setRecord(teeth.get());
    ASSERT_EQ(teethView->teethPts().size(), 2);
    EXPECT_EQ(teethView->teethPts()[1], Vector2f(3.f, 4.f));
    auto gaze = make<Zask::GazeEstimationInfo>();
    gaze->head_r[2] = 7.f;
    auto gazeView = make<GazeEstimationInfoInterface>();
    gazeView->setRecord(gaze.get());
    ASSERT_EQ(gazeView->head_r().size(), 3);
    EXPECT_FLOAT_EQ(gazeView->head_r()[2], 7.f);
}

TEST(ResultViews, WithoutARecordEverythingIsEmpty) {
    auto face = make<Face106Interface>();
    EXPECT_EQ(face->score(), 0.f);
    EXPECT_EQ(face->ID(), 0);
    EXPECT_EQ(face->rect(), Rect());
    EXPECT_TRUE(face->points_array().empty());
    auto gan = make<FaceGanInfoInterface>();
    EXPECT_TRUE(CompareApproximately(gan->affineMatrix(), Matrix4x4f::identity, 1e-6f));
    ASSERT_NE(gan->Convert2Image().get(), nullptr);
    EXPECT_EQ(gan->Convert2Image()->getWidth(), 0);
}

// One row per image property: size, format and the record's own bytes.
TEST(ResultViews, ImagesWrapTheRecordsBytesWithinTheArray) {
    struct Row {
        const char* name;
        int width;
        int height;
        size_t bytes;
        int channels;  // of the property's format
        bool image;
    };
    auto maskImage = [](int size, size_t bytes) {
        auto mask = make<Zask::FaceMouthMask>();
        mask->face_mask_size = size;
        mask->face_mask.assign(bytes, 7);
        auto view = make<FaceMouthMaskInterface>();
        view->setRecord(mask.get());
        return std::make_pair(mask, view->Convert2Image());
    };
    for (const Row& row : {Row{"mask 4", 4, 4, 16, 1, true}, Row{"mask 0", 0, 0, 0, 1, false},
                           Row{"mask short", 4, 4, 15, 1, false}, Row{"mask negative", -4, -4, 16, 1, false}}) {
        SCOPED_TRACE(row.name);
        auto made = maskImage(row.width, row.bytes);
        ASSERT_NE(made.second.get(), nullptr) << "an empty image, not null";
        if (row.image) {
            EXPECT_EQ(made.second->getWidth(), row.width);
            EXPECT_EQ(made.second->getHeight(), row.height);
            EXPECT_EQ(made.second->getFormat(), LTGPixelFormat::L8Unorm);
            EXPECT_EQ(made.second->getData(), made.first->face_mask.data());
        } else {
            EXPECT_EQ(made.second->getWidth(), 0);
            EXPECT_EQ(made.second->getData(), nullptr);
        }
    }
    // "data" is three bytes a pixel whatever "outChannel" says.
    for (int channel : {1, 3, 4}) {
        SCOPED_TRACE(channel);
        auto gan = make<Zask::FaceGanInfo>();
        gan->outWidth = 2;
        gan->outHeight = 3;
        gan->outChannel = channel;
        gan->data.assign(static_cast<size_t>(2 * 3 * channel), 1);
        auto view = make<FaceGanInfoInterface>();
        view->setRecord(gan.get());
        SharePtr<Image> image = view->Convert2Image();
        if (channel >= 3) {
            EXPECT_EQ(image->getWidth(), 2);
            EXPECT_EQ(image->getFormat(), LTGPixelFormat::RGB8Unorm);
            EXPECT_EQ(image->getData(), gan->data.data());
        } else {
            EXPECT_EQ(image->getWidth(), 0) << "6 bytes cannot hold 2 x 3 RGB pixels";
        }
    }
    auto laugh = make<Zask::LaughGanInfo>();
    laugh->width = 1;
    laugh->height = 1;
    laugh->image = {1, 2, 3};
    auto laughView = make<LaughGanInfoInterface>();
    laughView->setRecord(laugh.get());
    SharePtr<Image> first = laughView->Convert2Image();
    SharePtr<Image> second = laughView->Convert2Image();
    EXPECT_NE(first.get(), second.get()) << "a new image per read";
    EXPECT_EQ(first->getData(), second->getData());
}

// ---------------------------------------------------------------- getters and wrappers

struct FaceFrame {
    SharePtr<LEAlgorithmResult> result = make<LEAlgorithmResult>();
    SharePtr<Zask::FaceBuffer> buffer = make<Zask::FaceBuffer>();

    explicit FaceFrame(int faces) {
        for (int i = 0; i < faces; ++i) {
            auto face = make<Zask::Face106>();
            face->ID = 10 + i;
            face->points_array.assign(106, Vector2f(0.1f * i, 0.5f));
            buffer->faces.push_back(face);
            buffer->occlusions.push_back(make<Zask::FaceOcclusion>());
        }
        result->addResult(ALGORITHM_FACE, buffer.get());
    }
};

TEST(ResultGetters, FaceViewsByIndexStayTheSameWithinAFrame) {
    FaceFrame frame(2);
    LEAlgorithmResult& r = *frame.result.get();
    EXPECT_EQ(r.getFaceCount(), 2);
    Face106Interface* first = r.getFaceBaseInfo(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ID(), 10);
    EXPECT_EQ(r.getFaceBaseInfo(1)->ID(), 11);
    EXPECT_EQ(r.getFaceBaseInfo(2), nullptr);
    EXPECT_EQ(r.getFaceBaseInfo(-1), nullptr);
    EXPECT_EQ(r.getFaceBaseInfo(0), first) << "no new view within the frame";
    EXPECT_EQ(r.getFaceOcclusion(1)->record(), frame.buffer->occlusions[1].get());
    EXPECT_EQ(r.getFaceExtraInfo(0), nullptr) << "the list is empty";

    // A list that shrinks within the frame releases the views past its end.
    SharePtr<Face106Interface> second(r.getFaceBaseInfo(1));
    const int held = second->getRefCount();
    frame.buffer->faces.resize(1);
    EXPECT_EQ(r.getFaceBaseInfo(1), nullptr);
    EXPECT_EQ(second->getRefCount(), held - 1);

    // The next frame: new views over the new records.
    r.clearResults();
    FaceFrame next(1);
    r.addResult(ALGORITHM_FACE, next.buffer.get());
    Face106Interface* again = r.getFaceBaseInfo(0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->record(), next.buffer->faces[0].get());
}

TEST(ResultGetters, AbsentNullAndWrongClassBuffersGiveNoViews) {
    auto r = make<LEAlgorithmResult>();
    EXPECT_EQ(r->getFaceBaseInfo(0), nullptr);
    r->addResult(ALGORITHM_FACE, SharePtr<Zask::ZaskBuffer>());
    EXPECT_EQ(r->getFaceBaseInfo(0), nullptr);
    EXPECT_EQ(r->getFaceCount(), 0);
    calv_testing::EngineLogCapture log;
    SharePtr<Zask::HandBuffer> hands(new Zask::HandBuffer());
    r->addResult(ALGORITHM_FACE, hands.get());
    EXPECT_EQ(r->getFaceBaseInfo(0), nullptr);
    EXPECT_EQ(r->getFaceBaseInfo(0), nullptr);
    EXPECT_LE(log.count("read as absent"), 1);
}

TEST(ResultGetters, CatsAmongPets) {
    auto r = make<LEAlgorithmResult>();
    SharePtr<Zask::FacePetDetectBuffer> pets(new Zask::FacePetDetectBuffer());
    for (int type : {1, 2, 1}) {
        auto pet = make<Zask::FacePetInfo>();
        pet->face_pet_type = type;
        pets->pets.push_back(pet);
    }
    pets->pets.push_back(SharePtr<Zask::FacePetInfo>());  // a null entry counts as nothing
    r->addResult(ALGORITHM_FACE_PET_DETECT, pets.get());
    EXPECT_EQ(r->getFacePetInfoCount(), 4);
    EXPECT_EQ(r->getCatFacePetInfoCount(), 2);
    ASSERT_NE(r->getCatFacePetInfo(1), nullptr);
    EXPECT_EQ(r->getCatFacePetInfo(1)->record(), pets->pets[2].get());
    EXPECT_EQ(r->getCatFacePetInfo(2), nullptr);
    EXPECT_EQ(r->getCatFacePetInfo(-1), nullptr);
    EXPECT_EQ(r->getFacePetInfo(1)->face_pet_type(), Zask::FACE_PET_DOG);
}

TEST(ResultGetters, FacePartBeautyFacesAndConfiguration) {
    auto r = make<LEAlgorithmResult>();
    SharePtr<Zask::FacePartBeautyBuffer> beauty(new Zask::FacePartBeautyBuffer());
    r->addResult(ALGORITHM_FACE_PART_BEAUTY, beauty.get());
    EXPECT_EQ(r->getFacePartBeautyInfoConfig(), nullptr) << "no configuration record";
    beauty->info = make<Zask::FacePartBeautyInfo>();
    beauty->info->faceNum = 2;
    beauty->info->faces.resize(1);
    beauty->info->faces[0].beauty_id = 5;
    beauty->info->faces[0].beauty_score = {3.7f, 1.2f};
    beauty->info->faces[0].features = {0.5f};
    ASSERT_NE(r->getFacePartBeautyInfoConfig(), nullptr);
    EXPECT_EQ(r->getFacePartBeautyInfoConfig()->faceNum(), 2);
    FacePartBeautyInfoInterface* face = r->getFacePartBeautyInfo(0);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->beautyId(), 5);
    EXPECT_EQ(face->beautyScore().items(), (std::vector<int>{3, 1}));
    EXPECT_EQ(face->features().items().data(), beauty->info->faces[0].features.data());
    EXPECT_EQ(r->getFacePartBeautyInfo(1), nullptr);
}

// A kept view, array and image read last frame's values after the store
// moved on and the graph dropped its buffers.
TEST(ResultGetters, KeptViewsOutliveTheirFrame) {
    SharePtr<Face106Interface> view;
    PrimitiveVector<Vector2f> points;
    SharePtr<Image> mask;
    auto r = make<LEAlgorithmResult>();
    {
        FaceFrame frame(1);
        auto record = make<Zask::FaceFaceMask>();
        record->face_mask_size = 2;
        record->face_mask = {1, 2, 3, 4};
        frame.buffer->faceMasks.push_back(record);
        r->addResult(ALGORITHM_FACE, frame.buffer.get());
        view = SharePtr<Face106Interface>(r->getFaceBaseInfo(0));
        points = view->points_array();
        mask = r->getFaceFaceMask(0)->Convert2Image();
        r->clearResults();
    }
    EXPECT_EQ(view->ID(), 10);
    EXPECT_EQ(points.size(), 106);
    EXPECT_FLOAT_EQ(points[105].y, 0.5f);
    ASSERT_NE(mask->getData(), nullptr);
    EXPECT_EQ(static_cast<const uint8_t*>(mask->getData())[3], 4);
}

TEST(ResultGetters, BodyFamilyRows) {
    auto r = make<LEAlgorithmResult>();
    SharePtr<Zask::HandBuffer> hands(new Zask::HandBuffer());
    auto hand = make<Zask::HandInfo>();
    hand->action = static_cast<Zask::LTGHandAction>(99);
    hand->ring_mask_width = 8;
    hand->ring_mask_height = 8;
    hands->hands.push_back(hand);
    r->addResult(ALGORITHM_HAND, hands.get());
    ASSERT_NE(r->getHandInfo(0), nullptr);
    EXPECT_EQ(r->getHandMaskInfo(), nullptr) << "no mask record";
    EXPECT_EQ(int(r->getHandInfo(0)->action()), 99);
    EXPECT_EQ(r->getHandInfo(0)->Convert2Image()->getWidth(), 0) << "the segment size, not the ring mask's";
    hands->mask = make<Zask::HandMaskInfo>();
    ASSERT_NE(r->getHandMaskInfo(), nullptr);
    EXPECT_EQ(r->getHandMaskInfo()->record(), hands->mask.get());

    SharePtr<Zask::Joints1Buffer> joints1(new Zask::Joints1Buffer());
    SharePtr<Zask::Joints2Buffer> joints2(new Zask::Joints2Buffer());
    r->addResult(ALGORITHM_JOINTS1, joints1.get());
    r->addResult(ALGORITHM_JOINTS2, joints2.get());
    EXPECT_EQ(r->getJointInfo(), nullptr) << "no first record";
    joints1->joints = make<Zask::JointInfo>();
    joints2->joints = make<Zask::JointV2Info>();
    ASSERT_NE(r->getJointInfo(), nullptr);
    ASSERT_NE(r->getJointV2Info(), nullptr);
    EXPECT_EQ(r->getJointInfo()->record(), joints1->joints.get());
    EXPECT_EQ(r->getJointV2Info()->record(), joints2->joints.get());

    SharePtr<Zask::ActionDetectBuffer> actions(new Zask::ActionDetectBuffer());
    auto action = make<Zask::ActionDetectInfo>();
    action->staticResult = int64_t(1) << 40;
    actions->actions.push_back(action);
    r->addResult(ALGORITHM_ACTION_DETECT, actions.get());
    EXPECT_EQ(r->getActionDetectCount(), 1);
    EXPECT_EQ(r->getActionDetectInfo(0)->staticResult(), 1LL << 40);

    SharePtr<Zask::NailBuffer> nails(new Zask::NailBuffer());
    auto nail = make<Zask::NailKeyPointInfo>();
    nail->cls = 255;
    nails->keyPoints.push_back(nail);
    r->addResult(ALGORITHM_NAIL, nails.get());
    EXPECT_EQ(r->getNailInfo(), nullptr);
    EXPECT_EQ(r->getNailKeyPointInfoCount(), 1);
    EXPECT_EQ(r->getNailKeyPointInfo(0)->cls(), 255);

    SharePtr<Zask::FootBuffer> feet(new Zask::FootBuffer());
    feet->mask = make<Zask::FootMaskInfo>();
    feet->mask->mask_width = 2;
    feet->mask->mask_height = 1;
    feet->mask->firstFootMask = {1, 2};
    r->addResult(ALGORITHM_FOOT, feet.get());
    ASSERT_NE(r->getFootMaskInfo(), nullptr);
    EXPECT_EQ(r->getFootMaskInfo()->Convert2Image()->getWidth(), 2);
    EXPECT_EQ(r->getFootMaskInfo()->Convert2Image2()->getWidth(), 0) << "an empty second mask";

    SharePtr<Zask::ActionRecognitionBuffer> recognised(new Zask::ActionRecognitionBuffer());
    recognised->valid = true;
    recognised->actions = {make<Zask::ActionRecognitionInfo>(), make<Zask::ActionRecognitionInfo>()};
    r->addResult(ALGORITHM_ACTION_RECOGNITION, recognised.get());
    EXPECT_TRUE(r->getActionRecognitionIsExecuted());
    EXPECT_EQ(r->getActionRecognitionCount(), 2);
    ASSERT_NE(r->getActionRecognitionInfo(1), nullptr);
    EXPECT_EQ(r->getActionRecognitionInfo(1)->record(), recognised->actions[1].get());
    EXPECT_EQ(r->getActionRecognitionInfo(1), r->getActionRecognitionInfo(1));
    EXPECT_EQ(r->getActionRecognitionInfo(2), nullptr);
}

TEST(ResultViews, SegmentationImageRows) {
    // Manga: the layout follows the channel count.
    struct MangaRow {
        int channels;
        LTGPixelFormat format;
        int bytesPerPixel;
    };
    for (const MangaRow& row : {MangaRow{1, LTGPixelFormat::L8Unorm, 1}, MangaRow{2, LTGPixelFormat::L8Unorm, 1},
                                MangaRow{3, LTGPixelFormat::RGB8Unorm, 3}, MangaRow{4, LTGPixelFormat::RGBA8Unorm, 4}}) {
        SCOPED_TRACE(row.channels);
        auto manga = make<Zask::MangaInfo>();
        manga->width = 3;
        manga->height = 2;
        manga->channels = row.channels;
        manga->image.assign(static_cast<size_t>(3 * 2 * row.bytesPerPixel), 9);
        auto view = make<MangaInfoInterface>();
        view->setRecord(manga.get());
        SharePtr<Image> image = view->Convert2Image();
        EXPECT_EQ(image->getWidth(), 3);
        EXPECT_EQ(image->getFormat(), row.format);
        EXPECT_EQ(image->getData(), manga->image.data());
    }
    // Building and scene-normal masks are three bytes a pixel; sky one, whatever "channel" says.
    auto building = make<Zask::BuildingSegInfo>();
    building->width = 2;
    building->height = 2;
    building->mask_data.assign(4, 1);
    auto buildingView = make<BuildingSegInfoInterface>();
    buildingView->setRecord(building.get());
    EXPECT_EQ(buildingView->Convert2Image()->getWidth(), 0) << "4 bytes cannot hold 2 x 2 RGB pixels";
    building->mask_data.assign(12, 1);
    EXPECT_EQ(buildingView->Convert2Image()->getFormat(), LTGPixelFormat::RGB8Unorm);
    auto sky = make<Zask::SkyResult>();
    sky->width = 2;
    sky->height = 2;
    sky->channel = 3;
    sky->mask_data.assign(4, 1);
    auto skyView = make<SkyResultInterface>();
    skyView->setRecord(sky.get());
    EXPECT_EQ(skyView->Convert2Image()->getFormat(), LTGPixelFormat::L8Unorm);
    EXPECT_EQ(skyView->Convert2Image()->getWidth(), 2);

    auto matting = make<Zask::MattingResult>();
    matting->take_this = 2;
    auto mattingView = make<MattingResultInterface>();
    mattingView->setRecord(matting.get());
    EXPECT_EQ(mattingView->take_this(), Zask::SNAPSHOT_TRUE);

    auto hdr = make<Zask::HdrNetInfo>();
    hdr->channelMixWeight = {{1.f, 2.f, 3.f}, {4.f, 5.f, 6.f}};
    hdr->ccm = {0.5f};
    auto hdrView = make<HdrNetInfoInterface>();
    hdrView->setRecord(hdr.get());
    EXPECT_EQ(hdrView->channel_mix_weight().items(), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(hdrView->ccm().items().data(), hdr->ccm.data());
}

TEST(ResultGetters, HandObjectResultLogsANullBuffer) {
    auto r = make<LEAlgorithmResult>();
    r->addResult(ALGORITHM_HAND_OBJECT_SEG_TRACK, SharePtr<Zask::ZaskBuffer>());
    {
        calv_testing::EngineLogCapture log;
        EXPECT_EQ(r->getHandObjectSegInfo(), nullptr);
        EXPECT_EQ(r->getObjectTrackInfoCount(), 0);
        EXPECT_EQ(r->getObjectTrackInfo(0), nullptr);
        EXPECT_EQ(log.count("result buffer is nullptr"), 3);
    }
    SharePtr<Zask::HandObjectSegTrackBuffer> buffer(new Zask::HandObjectSegTrackBuffer());
    buffer->objects.push_back(make<Zask::ObjectTrackInfo>());
    r->addResult(ALGORITHM_HAND_OBJECT_SEG_TRACK, buffer.get());
    ASSERT_NE(r->getHandObjectSegInfo(), nullptr) << "given also without a mask record";
    EXPECT_EQ(r->getHandObjectSegInfo()->Convert2Image()->getWidth(), 0);
    EXPECT_EQ(r->getObjectTrackInfoCount(), 1);
    EXPECT_NE(r->getObjectTrackInfo(0), nullptr);

    // The manga background view and the portraits.
    SharePtr<Zask::MangaBuffer> manga(new Zask::MangaBuffer());
    manga->faces.push_back(make<Zask::MangaInfo>());
    r->addResult(ALGORITHM_MANGA, manga.get());
    EXPECT_EQ(r->getBGMangaInfo(), nullptr);
    manga->background = make<Zask::MangaInfo>();
    ASSERT_NE(r->getBGMangaInfo(), nullptr);
    EXPECT_NE(r->getBGMangaInfo(), r->getMangaInfo(0));
    EXPECT_EQ(r->getMangaInfoCount(), 1);
}

TEST(ResultGetters, TrackingRecognitionAndScoreRows) {
    auto r = make<LEAlgorithmResult>();
    EXPECT_EQ(r->getTrackingArStatus(), 0);
    EXPECT_EQ(r->getTrackingArAccuracy(), 0);
    EXPECT_EQ(r->getTrackingArObjectId(), -1);
    EXPECT_FALSE(r->isTrackingArMirrored());
    EXPECT_TRUE(CompareApproximately(r->getTrackingArTransform(), Matrix4x4f::identity, 1e-6f));
    EXPECT_TRUE(CompareApproximately(r->getTrackingArProjection(), Matrix4x4f::identity, 1e-6f));
    EXPECT_EQ(r->getSceneRecogInfoChoose(), -1);
    EXPECT_EQ(r->getSaliencyModelIndex(), -1);
    EXPECT_EQ(r->getCarSegInfoCount(), 0);
    EXPECT_EQ(r->getSkinSegInfo(), nullptr);

    SharePtr<Zask::ObjectDetectBuffer> objects(new Zask::ObjectDetectBuffer());
    r->addResult(ALGORITHM_OBJECT_DETECT, objects.get());
    EXPECT_EQ(r->getObjectDetectType(), 0) << "an empty list";

    SharePtr<Zask::TrackingArBuffer> tracking(new Zask::TrackingArBuffer());
    tracking->info = make<Zask::TrackingArInfo>();
    tracking->info->status = 1;
    tracking->info->objectId = 4;
    tracking->info->planeImgWidth = 2;
    tracking->info->planeImgHeight = 0;
    tracking->info->planeImg.assign(12, 1);
    r->addResult(ALGORITHM_TRACKING_AR, tracking.get());
    EXPECT_EQ(r->getTrackingArStatus(), 1);
    EXPECT_EQ(r->getTrackingArObjectId(), 4);
    EXPECT_EQ(r->getTrackingArInfo()->Convert2Image().get(), nullptr) << "a zero side gives no image";
    tracking->info->planeImgHeight = 2;
    ASSERT_NE(r->getTrackingArInfo()->Convert2Image().get(), nullptr);
    EXPECT_EQ(r->getTrackingArInfo()->Convert2Image()->getData(), tracking->info->planeImg.data());
    tracking->info->planeImgHeight = 3;
    EXPECT_EQ(r->getTrackingArInfo()->Convert2Image().get(), nullptr) << "12 bytes cannot hold 2 x 3 RGB pixels";

    calv_testing::EngineLogCapture log;
    r->addResult(ALGORITHM_AFTER_EFFECT, SharePtr<Zask::ZaskBuffer>());
    EXPECT_EQ(r->getAfterEffectInfo(), nullptr);
    EXPECT_EQ(log.count("result buffer is nullptr"), 1);
    SharePtr<Zask::AfterEffectBuffer> scores(new Zask::AfterEffectBuffer());
    r->addResult(ALGORITHM_AFTER_EFFECT, scores.get());
    EXPECT_EQ(r->getAfterEffectInfo(), nullptr) << "no score record";
    scores->scores = {make<Zask::LEScoreInfo>(), make<Zask::LEScoreInfo>()};
    scores->scores[0]->sharepness_score = 0.5f;
    ASSERT_NE(r->getAfterEffectInfo(), nullptr);
    EXPECT_FLOAT_EQ(r->getAfterEffectInfo()->sharepness_score(), 0.5f);

    // SLAM by name: a view of its own, cached by name, steady within a frame.
    SharePtr<Zask::SlamBuffer> slam(new Zask::SlamBuffer());
    slam->result = make<Zask::SlamResult>();
    slam->circle = make<Zask::SlamCircle>();
    r->addResult(ALGORITHM_SLAM_TARN, slam.get());
    SharePtr<Zask::SlamBuffer> named(new Zask::SlamBuffer());
    named->result = make<Zask::SlamResult>();
    r->addResultByName("g", "slam", named.get(), 0, ALGORITHM_SLAM_TARN);
    SlamResultInterface* byName = r->getSlamInfoByName("slam");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->record(), named->result.get());
    EXPECT_EQ(r->getSlamInfoByName("slam"), byName);
    EXPECT_NE(r->getResultInterfaceByName("g", "slam", ALGORITHM_SLAM_TARN), nullptr);
    EXPECT_EQ(r->getSlamInfo()->record(), slam->result.get());
    EXPECT_EQ(r->getSlamCircle()->record(), slam->circle.get());
}

TEST(ResultGetters, MemojiMessageTakesTheChosenFeaturesOnceComplete) {
    auto r = make<LEAlgorithmResult>();
    SharePtr<Zask::MemojiMatchBuffer> buffer(new Zask::MemojiMatchBuffer());
    r->addResult(ALGORITHM_MEMOJI_MATCH, buffer.get());
    buffer->message.flags = Zask::MemojiMessage::kScanning;
    EXPECT_EQ(r->getMemojiMatchMessage(), nullptr) << "no chosen result yet";
    buffer->selected = SharePtr<Zask::MemojiMatchBuffer>(new Zask::MemojiMatchBuffer());
    buffer->selected->resource = make<Zask::MemojiResourceInfo>();
    buffer->selected->resource->hair = "short";
    buffer->selected->resource->hairColor[1] = 128.f;
    MemojiMatchMessageInterface* message = r->getMemojiMatchMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->hair(), "") << "not complete: not refreshed";
    buffer->message.flags |= Zask::MemojiMessage::kScanComplete;
    message = r->getMemojiMatchMessage();
    EXPECT_EQ(message->hair(), "short");
    EXPECT_EQ(message->hairColor(), Vector3f(0.f, 128.f, 0.f));
    EXPECT_EQ(message->status(), int(Zask::MemojiMessage::kScanning | Zask::MemojiMessage::kScanComplete));
}

TEST(ResultGetters, ConvertedCatFaceScanAndCodeResults) {
    auto r = make<LEAlgorithmResult>();
    EXPECT_FLOAT_EQ(r->getTarselInfoFactor(), 0.f);
    SharePtr<Zask::TasrelBuffer> codes(new Zask::TasrelBuffer());
    codes->factor = 0.5f;
    codes->codes.push_back(make<Zask::TasrelInfo>());
    codes->codes[0]->text = "hello";
    r->addResult(ALGORITHM_TARSEL, codes.get());
    EXPECT_FLOAT_EQ(r->getTarselInfoFactor(), 0.5f);
    EXPECT_EQ(r->getTarselInfoCount(), 1);
    EXPECT_EQ(r->getTarselInfo(0)->text(), "hello");
    SharePtr<Zask::CatFaceBuffer> cats(new Zask::CatFaceBuffer());
    cats->faces.push_back(make<Zask::CatFace>());
    r->addResult(ALGORITHM_CAT_FACE, cats.get());
    EXPECT_EQ(r->getCatFaceCount(), 1);
    EXPECT_EQ(r->getCatFace(0)->record(), cats->faces[0].get());
    SharePtr<Zask::ARScanBuffer> scans(new Zask::ARScanBuffer());
    scans->infos.push_back(make<Zask::ARScanInfo>());
    scans->infos[0]->target_area = {1.f, 2.f};
    r->addResult(ALGORITHM_ARSCAN, scans.get());
    EXPECT_EQ(r->getARScanInfo(0)->target_area().items().data(), scans->infos[0]->target_area.data());
    SharePtr<Zask::FakeFaceBuffer> fake(new Zask::FakeFaceBuffer());
    fake->faces.push_back(make<Zask::Face106>());
    r->addResult(ALGORITHM_FAKE_FACE, fake.get());
    EXPECT_EQ(r->getFakeFaceCount(), 1);
    EXPECT_EQ(r->getFakeFaceBaseInfo(0), fake->faces[0].get());
    EXPECT_EQ(r->getFakeFaceBaseInfo(1), nullptr);
}

}  // namespace
}  // namespace calv_testing
