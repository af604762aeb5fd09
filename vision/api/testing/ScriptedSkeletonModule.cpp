#include "vision/api/testing/ScriptedSkeletonModule.h"

#include <algorithm>

#include <cstdio>
#include <string>

namespace vision {
namespace testing {

namespace {

ScriptedSkeletonModule* g_skeleton = nullptr;

std::string num(double value) {
    char text[32];
    snprintf(text, sizeof(text), "%g", value);
    return text;
}

}  // namespace

struct SkeletonCalls {
    static int32_t create(void** handle) {
        auto* self = g_skeleton;
        const int32_t code = self->answer("SK_CreateHandle");
        if (code == 0 && handle) *handle = self->newHandle();
        self->log("SK_CreateHandle()");
        return code;
    }
    static int32_t load(void* handle, const char* data, int64_t size) {
        auto* self = g_skeleton;
        self->log("SK_InitModelFromBuf(handle=" + self->name(handle) +
                  ", model=" + ScriptedModule::modelText(data, size) + ")");
        return self->answer("SK_InitModelFromBuf");
    }
    static int32_t setParam(void* handle, int32_t key, float value) {
        auto* self = g_skeleton;
        self->log("SK_SetParamF(handle=" + self->name(handle) + ", key=" + std::to_string(key) +
                  ", value=" + num(value) + ")");
        return self->answer("SK_SetParamF");
    }
    static int32_t target(void* handle, int32_t count) {
        auto* self = g_skeleton;
        self->log("SK_SetTargetNum(handle=" + self->name(handle) + ", count=" + std::to_string(count) + ")");
        return self->answer("SK_SetTargetNum");
    }
    static int32_t fill(ScriptedSkeletonModule* self, SkeletonOutput* output) {
        self->m_points.clear();
        self->m_boxes.clear();
        self->m_ids.clear();
        for (const auto& person : self->people) {
            self->m_points.insert(self->m_points.end(), person.points, person.points + SK_KEY_POINT_NUM);
            const int32_t extra = std::max(self->pointsPerPerson - SK_KEY_POINT_NUM, 0);
            self->m_points.insert(self->m_points.end(), size_t(extra), SkeletonKeyPoint{-100.0f, -100.0f, 0.0f, 0});
            self->m_boxes.push_back(person.box);
            self->m_ids.push_back(person.id);
        }
        self->lastReportedCount = static_cast<int32_t>(self->people.size());
        if (output) {
            output->count = self->lastReportedCount;
            output->points = self->m_points.data();
            output->boxes = self->m_boxes.data();
            output->ids = self->m_ids.data();
            output->points_per_person = self->pointsPerPerson;
        }
        return 0;
    }
    static int32_t track(void* handle, const void*, int32_t format, int32_t width, int32_t height, int32_t stride,
                         int32_t rotation, SkeletonOutput* output) {
        auto* self = g_skeleton;
        self->log("SK_DoSkeletonTracking(handle=" + self->name(handle) + ", format=" + std::to_string(format) +
                  ", width=" + std::to_string(width) + ", height=" + std::to_string(height) +
                  ", stride=" + std::to_string(stride) + ", rotation=" + std::to_string(rotation) + ")");
        const int32_t code = self->answer("SK_DoSkeletonTracking");
        return code != 0 ? code : fill(self, output);
    }
    static int32_t still(void* handle, const void*, int32_t format, int32_t width, int32_t height, int32_t /*stride*/,
                         int32_t rotation, SkeletonOutput* output, int32_t iterations) {
        auto* self = g_skeleton;
        self->log("SK_DoSkeletonEstimationInImage(handle=" + self->name(handle) + ", format=" + std::to_string(format) +
                  ", width=" + std::to_string(width) + ", height=" + std::to_string(height) +
                  ", rotation=" + std::to_string(rotation) + ", iterations=" + std::to_string(iterations) + ")");
        const int32_t code = self->answer("SK_DoSkeletonEstimationInImage");
        return code != 0 ? code : fill(self, output);
    }
    static int32_t backbone(void* handle, float* feature, float* heatmap, int32_t* scratch, int32_t* featureInfo,
                            int32_t* heatmapInfo) {
        auto* self = g_skeleton;
        self->log("SK_GetBackboneFeatandHeatmap(handle=" + self->name(handle) + ")");
        const int32_t code = self->answer("SK_GetBackboneFeatandHeatmap");
        if (code != 0) return code;
        const size_t n = size_t(self->lastReportedCount);
        // Person p's floats are all p + 1, so a test can see whose they are.
        for (size_t p = 0; p < n; ++p) {
            if (feature) {
                for (size_t k = 0; k < size_t(SK_BACKBONE_FLOATS_PER_PERSON); ++k) {
                    feature[p * SK_BACKBONE_FLOATS_PER_PERSON + k] = float(p + 1);
                }
            }
            if (heatmap) {
                for (size_t k = 0; k < size_t(SK_HEATMAP_FLOATS_PER_PERSON); ++k) {
                    heatmap[p * SK_HEATMAP_FLOATS_PER_PERSON + k] = float(p + 1);
                }
            }
        }
        if (scratch) *scratch = static_cast<int32_t>(n);
        if (featureInfo) *featureInfo = self->featureInfo;
        if (heatmapInfo) *heatmapInfo = self->heatmapInfo;
        return 0;
    }
    static int32_t release(void* handle) {
        auto* self = g_skeleton;
        self->log("SK_ReleaseHandle(handle=" + self->name(handle) + ")");
        self->dropHandle(handle);
        return self->answer("SK_ReleaseHandle");
    }
};

ScriptedSkeletonModule::ScriptedSkeletonModule() {
    m_table.SK_CreateHandle = &SkeletonCalls::create;
    m_table.SK_InitModelFromBuf = &SkeletonCalls::load;
    m_table.SK_SetParamF = &SkeletonCalls::setParam;
    m_table.SK_SetTargetNum = &SkeletonCalls::target;
    m_table.SK_DoSkeletonTracking = &SkeletonCalls::track;
    m_table.SK_DoSkeletonEstimationInImage = &SkeletonCalls::still;
    m_table.SK_GetBackboneFeatandHeatmap = &SkeletonCalls::backbone;
    m_table.SK_ReleaseHandle = &SkeletonCalls::release;
    g_skeleton = this;
    ModuleRegistry<SkeletonApi>::set(&m_table);
}

ScriptedSkeletonModule::~ScriptedSkeletonModule() {
    ModuleRegistry<SkeletonApi>::set(nullptr);
    g_skeleton = nullptr;
}

ScriptedSkeletonModule* ScriptedSkeletonModule::current() { return g_skeleton; }

}  // namespace testing
}  // namespace vision
