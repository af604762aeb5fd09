#include "effect/api/ApiInstanceData.h"

#include <mutex>
#include <unordered_map>

#include "effect/api/PixelFormatConvertor2.h"
#include "effect/api/vqe_pixel_format.h"

namespace VQE::api {

namespace {
std::mutex s_mutex;
std::unordered_map<uint64_t, std::unique_ptr<InstanceData>>& table() {
    static auto* map = new std::unordered_map<uint64_t, std::unique_ptr<InstanceData>>();
    return *map;
}
int index(int format) {
    switch (format) {
        case VQE_AI_PIXEL_FORMAT_I420: return 0;
        case VQE_AI_PIXEL_FORMAT_NV12: return 1;
        case VQE_AI_PIXEL_FORMAT_NV21: return 2;
        default: return -1;
    }
}
}  // namespace

InstanceData::InstanceData() {
    // Full-range input matrices; the converters build their programs on first use.
    m_input[0].reset(new PixelFormatConvertor2(PixelFormatConvertor2::I420_TO_RGBA));
    m_input[1].reset(new PixelFormatConvertor2(PixelFormatConvertor2::NV12_TO_RGBA));
    m_input[2].reset(new PixelFormatConvertor2(PixelFormatConvertor2::NV21_TO_RGBA));
    m_output[0].reset(new PixelFormatConvertor2(PixelFormatConvertor2::RGBA_TO_I420));
    m_output[1].reset(new PixelFormatConvertor2(PixelFormatConvertor2::RGBA_TO_NV12));
    m_output[2].reset(new PixelFormatConvertor2(PixelFormatConvertor2::RGBA_TO_NV21));
}

InstanceData::~InstanceData() = default;

PixelFormatConvertor2* InstanceData::inputConverter(int format) {
    const int i = index(format);
    return i < 0 ? nullptr : m_input[i].get();
}

PixelFormatConvertor2* InstanceData::outputConverter(int format) {
    const int i = index(format);
    return i < 0 ? nullptr : m_output[i].get();
}

InstanceData& instanceData(uint64_t slot) {
    std::lock_guard<std::mutex> lock(s_mutex);
    auto& entry = table()[slot];
    if (!entry) entry.reset(new InstanceData());
    return *entry;
}

void dropInstanceData(uint64_t slot) {
    std::unique_ptr<InstanceData> data;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        auto it = table().find(slot);
        if (it == table().end()) return;
        data = std::move(it->second);
        table().erase(it);
    }
    // Deleted outside the lock: the converters free their GL objects.
}

}  // namespace VQE::api
