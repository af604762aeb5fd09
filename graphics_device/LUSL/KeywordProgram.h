#pragma once
// A shader program in several variants: each variant belongs to one stage, is
// written for some shading languages and was prepared for one keyword set.
// Matching picks per stage the variant that best fits the enabled keywords on
// a device's renderer type and reads its text on first use through the
// caller's reader.  Not thread-safe: used from the thread that renders.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceRecords.h"

struct handle_ShaderKeywordProgram_t;

namespace LustrinEngine {

using ShaderKeywordSet = uint64_t;

// Number of set bits (pairwise sums, no branches).
inline int BitsInMask64(uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555ULL);
    v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((v * 0x0101010101010101ULL) >> 56);
}

// Reads the text at a location: returns a malloc'd buffer and its length in
// the int, or null (and 0) when it cannot read.  The caller frees the buffer.
using SubProgramReader = std::function<char*(const std::string& location, int& size)>;

struct SubProgramDesc {
    std::vector<std::string> languages;
    std::string source;  // carried, not used: the text is read from location
    std::string location;
};

class SubProgram {
public:
    void setSource(const char* text, int length);
    void addRenderer(RendererType type) { m_renderers.push_back(type); }
    bool isOfRenderer(RendererType type) const;

    const char* source() const { return m_source.get(); }
    int size() const { return m_size; }
    const std::vector<RendererType>& renderers() const { return m_renderers; }

private:
    std::unique_ptr<char[]> m_source;
    int m_size = 0;
    std::vector<RendererType> m_renderers;
};

class KeywordProgram {
public:
    explicit KeywordProgram(SubProgramReader reader) : m_reader(std::move(reader)) {}

    void addSubProgram(LTGShaderType stage, std::shared_ptr<SubProgram> subProgram, ShaderKeywordSet set,
                       const std::string& location);
    std::vector<ShaderDesc> getMatchingShaders(RendererType type, ShaderKeywordSet set);

    static KeywordProgram* fromHandle(handle_ShaderKeywordProgram_t* handle) {
        return reinterpret_cast<KeywordProgram*>(handle);
    }
    handle_ShaderKeywordProgram_t* handle() { return reinterpret_cast<handle_ShaderKeywordProgram_t*>(this); }

private:
    // Reads the variant's text if it has none yet; logs when a fresh choice gets none.
    void load(SubProgram& sub, const std::string& location, int index, bool reused);

    std::unordered_map<int, std::vector<std::shared_ptr<SubProgram>>> m_subPrograms;
    std::unordered_map<int, std::vector<ShaderKeywordSet>> m_keywordSets;
    std::unordered_map<int, std::vector<std::string>> m_locations;
    SubProgramReader m_reader;
};

}  // namespace LustrinEngine
