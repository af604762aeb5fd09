#include "vision/api/testing/ScriptedMattingContourModule.h"

#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedMattingContourModule* g_contour = nullptr;
}

struct MattingContourCalls {
    static int32_t create(void** handle) { return g_contour->createHandle("MattingContour_CreateHandle", handle); }
    static int32_t setParam(void* handle, int32_t type, float stability) {
        g_contour->log("MattingContour_SetParam(handle=" + g_contour->name(handle) + ", type=" + std::to_string(type) +
                       ", stability=" + std::to_string(stability) + ")");
        return g_contour->answer("MattingContour_SetParam");
    }
    static int32_t get(void* handle, const MattingContourRequest* request, MattingContourResult* result) {
        auto* self = g_contour;
        self->log("MattingContour_GetContour(handle=" + self->name(handle) + ", width=" +
                  std::to_string(request->width) + ", height=" + std::to_string(request->height) + ", contour=" +
                  std::to_string(request->contour_width) + "x" + std::to_string(request->contour_height) +
                  ", density=" + std::to_string(request->density) + ", thickness=" +
                  std::to_string(request->thickness) + ", persons=" + std::to_string(request->person_count) + ")");
        const int32_t code = self->answer("MattingContour_GetContour");
        if (code != 0) return code;
        self->lastPersonCount = request->person_count;
        self->lastSkeletons.assign(request->skeletons,
                                   request->skeletons ? request->skeletons + request->person_count *
                                                                                 kMattingContourKeyPoints
                                                      : request->skeletons);
        self->m_items.clear();
        for (const auto& c : self->contours) {
            self->m_items.push_back(MattingContourItem{c.points.data(), static_cast<int32_t>(c.points.size() / 2),
                                                       c.skeleton_idx, c.keypoints.data(),
                                                       static_cast<int32_t>(c.keypoints.size())});
        }
        result->contours = self->m_items.data();
        result->contour_count = static_cast<int32_t>(self->m_items.size());
        return 0;
    }
    static int32_t release(void* handle) { return g_contour->releaseHandle("MattingContour_ReleaseHandle", handle); }
};

ScriptedMattingContourModule::ScriptedMattingContourModule() {
    m_table.MattingContour_CreateHandle = &MattingContourCalls::create;
    m_table.MattingContour_SetParam = &MattingContourCalls::setParam;
    m_table.MattingContour_GetContour = &MattingContourCalls::get;
    m_table.MattingContour_ReleaseHandle = &MattingContourCalls::release;
    g_contour = this;
    ModuleRegistry<MattingContourApi>::set(&m_table);
}

ScriptedMattingContourModule::~ScriptedMattingContourModule() {
    ModuleRegistry<MattingContourApi>::set(nullptr);
    g_contour = nullptr;
}

ScriptedMattingContourModule* ScriptedMattingContourModule::current() { return g_contour; }

}  // namespace testing
}  // namespace vision
