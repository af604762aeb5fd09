#include "platform/metal/Library.h"

#include <GLES3/gl32.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "platform/metal/Device.h"
#include "platform/metal/Pipeline.h"

namespace platform::mtl {

namespace {

constexpr char kMagic[4] = {'M', 'T', 'L', 'B'};

GLenum stageOf(FunctionType type) {
    switch (type) {
    case FunctionType::Vertex: return GL_VERTEX_SHADER;
    case FunctionType::Fragment: return GL_FRAGMENT_SHADER;
    case FunctionType::Kernel: return GL_COMPUTE_SHADER;
    }
    return 0;
}

bool kindOf(const std::string& word, FunctionType& type) {
    if (word == "vertex") type = FunctionType::Vertex;
    else if (word == "fragment") type = FunctionType::Fragment;
    else if (word == "kernel") type = FunctionType::Kernel;
    else return false;
    return true;
}

// Worker only: the compile log of one section, empty when it compiles.
std::string compileError(const LibrarySection& section) {
    GLuint shader = glCreateShader(stageOf(section.type));
    const char* text = section.text.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    std::string log;
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        log.assign(static_cast<size_t>(length > 1 ? length : 1), '\0');
        glGetShaderInfoLog(shader, length, nullptr, &log[0]);
        log.resize(std::strlen(log.c_str()));
        if (log.empty()) log = "compilation failed";
    }
    glDeleteShader(shader);
    return log;
}

// Worker only: the active stage inputs of a vertex section.
std::vector<VertexAttribute> stageInputs(const std::string& source) {
    std::vector<VertexAttribute> out;
    const char* text = source.c_str();
    GLuint program = glCreateShaderProgramv(GL_VERTEX_SHADER, 1, &text);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked) {
        GLint count = 0;
        glGetProgramInterfaceiv(program, GL_PROGRAM_INPUT, GL_ACTIVE_RESOURCES, &count);
        for (GLint i = 0; i < count; ++i) {
            char name[256] = {};
            glGetProgramResourceName(program, GL_PROGRAM_INPUT, static_cast<GLuint>(i), sizeof(name), nullptr, name);
            if (std::strncmp(name, "gl_", 3) == 0) continue;
            const GLenum props[2] = {GL_LOCATION, GL_TYPE};
            GLint values[2] = {0, 0};
            glGetProgramResourceiv(program, GL_PROGRAM_INPUT, static_cast<GLuint>(i), 2, props, 2, nullptr, values);
            VertexAttribute a;
            a.name = name;
            a.attributeIndex = static_cast<unsigned>(values[0] < 0 ? 0 : values[0]);
            a.attributeType = dataTypeOfGl(static_cast<unsigned>(values[1]));
            out.push_back(a);
        }
    }
    glDeleteProgram(program);
    // In attribute order, as the platform lists them.
    std::sort(out.begin(), out.end(),
              [](const VertexAttribute& a, const VertexAttribute& b) { return a.attributeIndex < b.attributeIndex; });
    return out;
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool get32(const uint8_t*& p, const uint8_t* end, uint32_t& value) {
    if (end - p < 4) return false;
    value = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
            static_cast<uint32_t>(p[3]) << 24;
    p += 4;
    return true;
}

bool getString(const uint8_t*& p, const uint8_t* end, std::string& out) {
    uint32_t length = 0;
    if (!get32(p, end, length) || static_cast<size_t>(end - p) < length) return false;
    out.assign(reinterpret_cast<const char*>(p), length);
    p += length;
    return true;
}

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

bool parseLibrarySource(const char* source, std::vector<LibrarySection>& sections, std::string* error) {
    sections.clear();
    if (!source) {
        setError(error, "no source");
        return false;
    }
    std::istringstream in(source);
    std::string line, preamble;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string pragma, function, name, kind;
        words >> pragma >> function >> name >> kind;
        if (pragma == "#pragma" && function == "function") {
            LibrarySection s;
            if (name.empty() || !kindOf(kind, s.type)) {
                setError(error, "bad function line: " + line);
                return false;
            }
            s.name = name;
            s.text = preamble;
            sections.push_back(std::move(s));
            continue;
        }
        (sections.empty() ? preamble : sections.back().text) += line + "\n";
    }
    if (sections.empty()) {
        setError(error, "no function in the library source");
        return false;
    }
    return true;
}

std::vector<uint8_t> packLibrary(const std::vector<LibrarySection>& sections) {
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    put32(out, static_cast<uint32_t>(sections.size()));
    for (const LibrarySection& s : sections) {
        put32(out, static_cast<uint32_t>(s.name.size()));
        out.insert(out.end(), s.name.begin(), s.name.end());
        put32(out, static_cast<uint32_t>(s.type));
        put32(out, static_cast<uint32_t>(s.text.size()));
        out.insert(out.end(), s.text.begin(), s.text.end());
    }
    return out;
}

Function::Function(Device* device, LibrarySection section, std::vector<VertexAttribute> attributes,
                   bool declaresLocalSize)
    : m_device(device),
      m_section(std::move(section)),
      m_attributes(std::move(attributes)),
      m_declaresLocalSize(declaresLocalSize) {
    m_device->retain();
}

Function::~Function() { m_device->release(); }

Library::Library(Device* device, std::vector<LibrarySection> sections)
    : m_device(device), m_sections(std::move(sections)) {
    m_device->retain();
}

Library::~Library() { m_device->release(); }

Library* Library::build(Device* device, std::vector<LibrarySection> sections, std::string* error) {
    if (!device) {
        setError(error, "no device");
        return nullptr;
    }
    // GL ES kernels must declare a local size; one that declares none runs
    // threadgroups of one (its dispatch chooses the size on the platform).
    std::vector<bool> declared;
    for (LibrarySection& s : sections) {
        declared.push_back(s.text.find("local_size_") != std::string::npos);
        if (s.type != FunctionType::Kernel || declared.back()) continue;
        const size_t version = s.text.find("#version");
        const size_t at = version == std::string::npos ? 0 : s.text.find('\n', version);
        s.text.insert(at == std::string::npos ? s.text.size() : at + (version == std::string::npos ? 0 : 1),
                      "layout(local_size_x = 1) in;\n");
    }
    std::string failure;
    device->run([&] {
        for (const LibrarySection& s : sections) {
            const std::string log = compileError(s);
            if (!log.empty()) {
                failure = "function " + s.name + ": " + log;
                return;
            }
        }
    });
    if (!failure.empty()) {
        setError(error, failure);
        return nullptr;
    }
    Library* library = new Library(device, std::move(sections));
    library->m_declaredLocalSize = std::move(declared);
    return library;
}

Library* Library::fromSource(Device* device, const char* source, std::string* error) {
    if (!source) {
        setError(error, "no source");
        return nullptr;
    }
    std::vector<LibrarySection> sections;
    if (!parseLibrarySource(source, sections, error)) return nullptr;
    return build(device, std::move(sections), error);
}

Library* Library::fromData(Device* device, const void* data, size_t size, std::string* error) {
    const auto* p = static_cast<const uint8_t*>(data);
    const uint8_t* end = p + size;
    if (!data || size < 8 || std::memcmp(p, kMagic, 4) != 0) {
        setError(error, "not a library container");
        return nullptr;
    }
    p += 4;
    uint32_t count = 0;
    get32(p, end, count);
    std::vector<LibrarySection> sections;
    for (uint32_t i = 0; i < count; ++i) {
        LibrarySection s;
        uint32_t kind = 0;
        if (!getString(p, end, s.name) || !get32(p, end, kind) || !getString(p, end, s.text) ||
            !kindOf(kind == 1 ? "vertex" : kind == 2 ? "fragment" : kind == 3 ? "kernel" : "", s.type)) {
            setError(error, "library container truncated or malformed");
            return nullptr;
        }
        sections.push_back(std::move(s));
    }
    return build(device, std::move(sections), error);
}

std::vector<std::string> Library::functionNames() const {
    std::vector<std::string> names;
    for (const LibrarySection& s : m_sections) names.push_back(s.name);
    return names;
}

Function* Library::newFunction(const std::string& name) {
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const LibrarySection& s = m_sections[i];
        if (s.name != name) continue;
        std::vector<VertexAttribute> attributes;
        if (s.type == FunctionType::Vertex) m_device->run([&] { attributes = stageInputs(s.text); });
        return new Function(m_device, s, std::move(attributes), i < m_declaredLocalSize.size() && m_declaredLocalSize[i]);
    }
    return nullptr;
}

}  // namespace platform::mtl
