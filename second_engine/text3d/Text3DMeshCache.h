#pragma once
// A byte-bounded cache of generated glyph meshes shared by the texts of a
// scene, with an approximate least-recently-used eviction of five keys per
// pass and ticks rebased after each pass.
//
// Design rules: the cache keeps one section per font list (the single font
// path, or the multi-font paths with their indices), so the same letter in
// two fonts is two entries; within a section the key is the glyph key
// (code_size_thickness_uvType).  Cached geometries are owned; their render
// objects are shared with the meshes that show them.  Frame thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "render_core/core/RenderObject.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Vec3.h"
#include "render_core/framework/spatial/BoundingBox.h"

namespace QuorEngine {

class Text3DDescriptor;

struct Text3DGeometry {
    VRC::SharePtr<VRC::RenderObject> m_renderObject;  // null for a glyph without outline
    VRC::BoundingBox m_boundingBox;
    float m_advance = 0.0f;
    int32_t m_fontIndex = 0;
    VRC::Vec3 m_offset;
};

class Text3DMeshCache {
public:
    static constexpr int64_t DEFAULT_CAPACITY = 524288;

    explicit Text3DMeshCache(int64_t capacity = DEFAULT_CAPACITY);
    ~Text3DMeshCache();
    Text3DMeshCache(const Text3DMeshCache&) = delete;
    Text3DMeshCache& operator=(const Text3DMeshCache&) = delete;

    // code_size_thickness_uvType, floats in default stream formatting.
    static std::string getCacheKey(uint32_t code, float fontSize, float thickness, int32_t uvType);
    static std::string getCacheKey(const uint32_t& code, const Text3DDescriptor& descriptor);
    // Counts a lookup (also a miss); null on a miss.
    Text3DGeometry* getText3DMesh(const std::string& section, const std::string& key);
    // Takes ownership; a null geometry or a cached key is refused (false, the
    // caller keeps the geometry).
    bool cacheText3DMesh(const std::string& section, const std::string& key, Text3DGeometry* geometry);
    // One eviction pass.
    void updateCache();

    static int64_t chargedSize(const Text3DGeometry& geometry);
    int64_t getTotalSize() const { return m_totalSize; }
    size_t size() const { return m_meshes.size(); }
    int64_t getAccessCounter() const { return m_accessCounter; }

private:
    static std::string entryKey(const std::string& section, const std::string& key);
    void clearAll();

    std::unordered_map<std::string, std::unique_ptr<Text3DGeometry>> m_meshes;
    int64_t m_capacity;
    int64_t m_accessCounter = 0;
    std::unordered_map<std::string, int64_t> m_lastUse;
    std::unordered_map<std::string, int64_t> m_sizes;
    int64_t m_totalSize = 0;
    int32_t m_evictCount = 5;
};

}  // namespace QuorEngine
