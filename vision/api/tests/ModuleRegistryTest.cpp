#include <gtest/gtest.h>

#include "vision/api/FaceApi.h"
#include "vision/api/HandApi.h"
#include "vision/api/testing/ScriptedFaceModules.h"

using namespace vision;

TEST(VisionModuleRegistry, MissingTableOrFunctionAnswersTheNoModuleCode) {
    ASSERT_EQ(ModuleRegistry<HandApi>::get(), nullptr);
    void* handle = nullptr;
    EXPECT_EQ(callModule(&HandApi::HS_CreateHandler, kVisionNoModule, &handle), kVisionNoModule);

    HandApi partial{};  // a module that registered without this function
    ModuleRegistry<HandApi>::set(&partial);
    EXPECT_EQ(callModule(&HandApi::HS_ReleaseHandle, kVisionNoModule, handle), kVisionNoModule);
    EXPECT_EQ(ModuleRegistry<HandApi>::set(nullptr), &partial);
}

TEST(VisionModuleRegistry, ScriptedDoubleLogsCallsAnswersFromItsTableAndCountsHandles) {
    {
        vision::testing::ScriptedFaceModule face;
        face.setFaces(2);
        void* handle = nullptr;
        const char model[] = "base model\nrest";
        EXPECT_EQ(callModule(&FaceApi::FS_CreateHandlerFromBuf, kVisionNoModule, int64_t(0x20007f), model,
                             int64_t(sizeof(model)), &handle),
                  0);
        ASSERT_NE(handle, nullptr);
        face.answers["FS_DoPredict"] = -7;
        AIFaceInfo info{};
        EXPECT_EQ(callModule(&FaceApi::FS_DoPredict, kVisionNoModule, handle, nullptr, 0, 4, 4, 16, 0, uint64_t(0x101),
                             &info),
                  -7);
        EXPECT_EQ(info.face_count, 0);  // an error writes nothing
        face.answers.erase("FS_DoPredict");
        callModule(&FaceApi::FS_DoPredict, kVisionNoModule, handle, nullptr, 0, 4, 4, 16, 0, uint64_t(1), &info);
        EXPECT_EQ(info.face_count, 2);
        callModule(&FaceApi::FS_ReleaseHandle, kVisionNoModule, handle);
        callModule(&FaceApi::FS_ReleaseHandle, kVisionNoModule, handle);

        ASSERT_EQ(face.calls.size(), 5u);
        EXPECT_EQ(face.calls[0], "FS_CreateHandlerFromBuf(config=0x20007f, model=base model)");
        EXPECT_EQ(face.calls[1],
                  "FS_DoPredict(handle=h1, pixels=null, format=0, width=4, height=4, stride=16, rotation=0, "
                  "config=0x101)");
        EXPECT_EQ(face.count("FS_ReleaseHandle"), 2);
        EXPECT_EQ(face.liveHandles(), 0);
        EXPECT_EQ(face.badReleases(), 1);
    }
    EXPECT_EQ(ModuleRegistry<FaceApi>::get(), nullptr);
}
