#pragma once
// How one vertex attribute (or the index array) is laid out, and the CPU
// values behind it; and a named set of such descriptions (a layout).
//
// Copies of a description share its data buffer; cloneTo gives the copy a
// data buffer of its own.  In a stream (interleaved) layout every description
// shares one data buffer and reads its attribute at its byte offset within
// each vertex of `m_stride` bytes.

#include <string>
#include <unordered_map>

#include "render_core/core/DataBuffer.h"
#include "render_core/core/RenderEnums.h"
#include "render_core/core/SharePtr.h"

namespace VRC {

class BufferDescription {
public:
    BufferDescription() = default;
    BufferDescription(const std::string& name, unsigned components, DataType type);
    BufferDescription(const char* name, unsigned components, DataType type);
    BufferDescription(const char* name, int index, int components, DataType type, bool normalized,
                      int offset);

    // Copies every field into `target`, with a copy of the data of its own.
    void cloneTo(BufferDescription& target) const;

    std::string m_name;
    unsigned m_componentCount = 0;  // values per vertex (1 to 4)
    DataType m_dataType = DT_NONE;  // component type
    int m_attributeIndex = 0;
    bool m_normalized = false;
    int m_offset = 0;  // byte offset within one interleaved vertex
    SharePtr<DataBuffer> m_data;
    bool m_dirty = false;  // changed since the last upload
    BufferUsage m_usage = BU_STATIC;
};

class BufferLayoutDescription {
public:
    using Map = std::unordered_map<std::string, BufferDescription>;

    BufferLayoutDescription() { m_descriptions.max_load_factor(1.0f); }

    // Adds (or replaces) a description.  A new one gets the next attribute
    // index and the current stride as its offset, and the stride grows by its
    // size; a replaced one keeps its index, and the offsets and stride are
    // laid out again in index order so they stay consistent.
    void addBufferDescription(const BufferDescription& description);
    // Every description reads from `buffer`; the layout becomes a stream layout.
    void setStreamDataBuffer(DataBuffer* buffer);
    void cloneTo(BufferLayoutDescription& target) const;
    BufferLayoutDescription clone() const;

    BufferDescription* find(const std::string& name);
    const BufferDescription* find(const std::string& name) const;
    bool empty() const { return m_descriptions.empty(); }
    size_t size() const { return m_descriptions.size(); }

    Map m_descriptions;
    int m_stride = 0;
    bool m_streamBuffer = false;
};

}  // namespace VRC
