#pragma once
// Shader libraries and functions of the Metal-shaped layer.
//
// Design rules:
//  - There is no platform shading-language compiler here: a library's source
//    is GLSL ES 3.20 in sections, each headed by a line
//        #pragma function <name> vertex|fragment|kernel
//    Text before the first section (the #version line, shared declarations)
//    starts every section.  Every section is compiled when the library is
//    made; one that fails gives no library and the error text.  A kernel
//    that declares no local size gets threadgroups of one.
//  - Data that begins "MTLB" is this layer's own container (packLibrary):
//    the magic, a count, then the name, kind and text of each function.
//  - Functions are immutable: name, kind, GLSL text and, for vertex
//    functions, the stage inputs (attributes at their location and type).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/metal/Object.h"

namespace platform::mtl {

class Device;

enum class FunctionType : unsigned { Vertex = 1, Fragment = 2, Kernel = 3 };

// The platform's data-type numbers.
enum class DataType : unsigned {
    None = 0, Struct = 1, Array = 2,
    Float = 3, Float2 = 4, Float3 = 5, Float4 = 6,
    Float2x2 = 7, Float2x3 = 8, Float2x4 = 9, Float3x2 = 10, Float3x3 = 11, Float3x4 = 12,
    Float4x2 = 13, Float4x3 = 14, Float4x4 = 15,
    Half = 16, Half2 = 17, Half3 = 18, Half4 = 19,
    Half2x2 = 20, Half2x3 = 21, Half2x4 = 22, Half3x2 = 23, Half3x3 = 24, Half3x4 = 25,
    Half4x2 = 26, Half4x3 = 27, Half4x4 = 28,
    Int = 29, Int2 = 30, Int3 = 31, Int4 = 32,
    UInt = 33, UInt2 = 34, UInt3 = 35, UInt4 = 36,
    Short = 37, Short2 = 38, Short3 = 39, Short4 = 40,
    UShort = 41, UShort2 = 42, UShort3 = 43, UShort4 = 44,
    Char = 45, Char2 = 46, Char3 = 47, Char4 = 48,
    UChar = 49, UChar2 = 50, UChar3 = 51, UChar4 = 52,
    Bool = 53, Bool2 = 54, Bool3 = 55, Bool4 = 56,
    Texture = 58, Sampler = 59, Pointer = 60,
};

struct VertexAttribute {
    std::string name;
    unsigned attributeIndex = 0;
    DataType attributeType = DataType::None;
    bool active = true;
};

// One function of a packed library.
struct LibrarySection {
    std::string name;
    FunctionType type = FunctionType::Vertex;
    std::string text;  // complete GLSL ES source of the function's stage
};

// The "MTLB" container of the sections.
std::vector<uint8_t> packLibrary(const std::vector<LibrarySection>& sections);
// The sections of a sectioned source, each with the shared preamble; false
// with *error when a function line is malformed or there is no function.
bool parseLibrarySource(const char* source, std::vector<LibrarySection>& sections, std::string* error);

class Function : public Object {
public:
    const std::string& name() const { return m_section.name; }
    FunctionType functionType() const { return m_section.type; }
    const std::vector<VertexAttribute>& vertexAttributes() const { return m_attributes; }
    // The GLSL ES source of the function's stage.
    const std::string& source() const { return m_section.text; }
    // Kernels: whether the source declares its local size (and so asks for
    // the threadgroup-memory argument "layout").
    bool declaresLocalSize() const { return m_declaresLocalSize; }
    Device* device() const { return m_device; }

protected:
    ~Function() override;

private:
    friend class Library;
    Function(Device* device, LibrarySection section, std::vector<VertexAttribute> attributes, bool declaresLocalSize);
    Device* m_device;
    LibrarySection m_section;
    std::vector<VertexAttribute> m_attributes;
    bool m_declaresLocalSize = false;
};

class Library : public Object {
public:
    // From sectioned GLSL source; null with *error set when a section fails.
    static Library* fromSource(Device* device, const char* source, std::string* error);
    // From an "MTLB" container; null with *error set when it is malformed or
    // a function fails to compile.
    static Library* fromData(Device* device, const void* data, size_t size, std::string* error);

    // In the order the library declares them.
    std::vector<std::string> functionNames() const;
    // A new function (count 1), null when the library has no such name.
    Function* newFunction(const std::string& name);

protected:
    ~Library() override;

private:
    Library(Device* device, std::vector<LibrarySection> sections);
    static Library* build(Device* device, std::vector<LibrarySection> sections, std::string* error);
    Device* m_device;
    std::vector<LibrarySection> m_sections;
    std::vector<bool> m_declaredLocalSize;
};

}  // namespace platform::mtl
