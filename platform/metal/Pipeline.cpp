#include "platform/metal/Pipeline.h"

#include <GLES3/gl32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <map>

#include "platform/metal/Device.h"
#include "platform/metal/RenderPass.h"

namespace platform::mtl {

namespace {

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

bool isSampler(GLenum type) {
    switch (type) {
    case GL_SAMPLER_2D: case GL_SAMPLER_3D: case GL_SAMPLER_CUBE: case GL_SAMPLER_2D_SHADOW:
    case GL_SAMPLER_2D_ARRAY: case GL_SAMPLER_2D_ARRAY_SHADOW: case GL_SAMPLER_CUBE_SHADOW:
    case GL_SAMPLER_2D_MULTISAMPLE: case GL_SAMPLER_BUFFER: case GL_SAMPLER_CUBE_MAP_ARRAY:
    case GL_SAMPLER_CUBE_MAP_ARRAY_SHADOW:
    case GL_INT_SAMPLER_2D: case GL_INT_SAMPLER_3D: case GL_INT_SAMPLER_CUBE: case GL_INT_SAMPLER_2D_ARRAY:
    case GL_INT_SAMPLER_2D_MULTISAMPLE: case GL_INT_SAMPLER_BUFFER: case GL_INT_SAMPLER_CUBE_MAP_ARRAY:
    case GL_UNSIGNED_INT_SAMPLER_2D: case GL_UNSIGNED_INT_SAMPLER_3D: case GL_UNSIGNED_INT_SAMPLER_CUBE:
    case GL_UNSIGNED_INT_SAMPLER_2D_ARRAY: case GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE:
    case GL_UNSIGNED_INT_SAMPLER_BUFFER: case GL_UNSIGNED_INT_SAMPLER_CUBE_MAP_ARRAY: return true;
    default: return false;
    }
}

bool isImage(GLenum type) {
    switch (type) {
    case GL_IMAGE_2D: case GL_IMAGE_3D: case GL_IMAGE_CUBE: case GL_IMAGE_2D_ARRAY: case GL_IMAGE_BUFFER:
    case GL_IMAGE_CUBE_MAP_ARRAY:
    case GL_INT_IMAGE_2D: case GL_INT_IMAGE_3D: case GL_INT_IMAGE_CUBE: case GL_INT_IMAGE_2D_ARRAY:
    case GL_INT_IMAGE_BUFFER: case GL_INT_IMAGE_CUBE_MAP_ARRAY:
    case GL_UNSIGNED_INT_IMAGE_2D: case GL_UNSIGNED_INT_IMAGE_3D: case GL_UNSIGNED_INT_IMAGE_CUBE:
    case GL_UNSIGNED_INT_IMAGE_2D_ARRAY: case GL_UNSIGNED_INT_IMAGE_BUFFER:
    case GL_UNSIGNED_INT_IMAGE_CUBE_MAP_ARRAY: return true;
    default: return false;
    }
}

TextureType textureTypeOfGl(GLenum type) {
    switch (type) {
    case GL_SAMPLER_3D: case GL_INT_SAMPLER_3D: case GL_UNSIGNED_INT_SAMPLER_3D:
    case GL_IMAGE_3D: case GL_INT_IMAGE_3D: case GL_UNSIGNED_INT_IMAGE_3D: return TextureType::Type3D;
    case GL_SAMPLER_CUBE: case GL_SAMPLER_CUBE_SHADOW: case GL_INT_SAMPLER_CUBE: case GL_UNSIGNED_INT_SAMPLER_CUBE:
    case GL_IMAGE_CUBE: case GL_INT_IMAGE_CUBE: case GL_UNSIGNED_INT_IMAGE_CUBE: return TextureType::TypeCube;
    case GL_SAMPLER_2D_ARRAY: case GL_SAMPLER_2D_ARRAY_SHADOW: case GL_INT_SAMPLER_2D_ARRAY:
    case GL_UNSIGNED_INT_SAMPLER_2D_ARRAY: case GL_IMAGE_2D_ARRAY: case GL_INT_IMAGE_2D_ARRAY:
    case GL_UNSIGNED_INT_IMAGE_2D_ARRAY: return TextureType::Type2DArray;
    case GL_SAMPLER_2D_MULTISAMPLE: case GL_INT_SAMPLER_2D_MULTISAMPLE:
    case GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE: return TextureType::Type2DMultisample;
    case GL_SAMPLER_BUFFER: case GL_INT_SAMPLER_BUFFER: case GL_UNSIGNED_INT_SAMPLER_BUFFER:
    case GL_IMAGE_BUFFER: case GL_INT_IMAGE_BUFFER: case GL_UNSIGNED_INT_IMAGE_BUFFER:
        return TextureType::TypeTextureBuffer;
    case GL_SAMPLER_CUBE_MAP_ARRAY: case GL_SAMPLER_CUBE_MAP_ARRAY_SHADOW: case GL_INT_SAMPLER_CUBE_MAP_ARRAY:
    case GL_UNSIGNED_INT_SAMPLER_CUBE_MAP_ARRAY: case GL_IMAGE_CUBE_MAP_ARRAY: case GL_INT_IMAGE_CUBE_MAP_ARRAY:
    case GL_UNSIGNED_INT_IMAGE_CUBE_MAP_ARRAY: return TextureType::TypeCubeArray;
    default: return TextureType::Type2D;
    }
}

DataType textureDataTypeOfGl(GLenum type) {
    switch (type) {
    case GL_INT_SAMPLER_2D: case GL_INT_SAMPLER_3D: case GL_INT_SAMPLER_CUBE: case GL_INT_SAMPLER_2D_ARRAY:
    case GL_INT_SAMPLER_2D_MULTISAMPLE: case GL_INT_SAMPLER_BUFFER: case GL_INT_SAMPLER_CUBE_MAP_ARRAY:
    case GL_INT_IMAGE_2D: case GL_INT_IMAGE_3D: case GL_INT_IMAGE_CUBE: case GL_INT_IMAGE_2D_ARRAY:
    case GL_INT_IMAGE_BUFFER: case GL_INT_IMAGE_CUBE_MAP_ARRAY: return DataType::Int;
    case GL_UNSIGNED_INT_SAMPLER_2D: case GL_UNSIGNED_INT_SAMPLER_3D: case GL_UNSIGNED_INT_SAMPLER_CUBE:
    case GL_UNSIGNED_INT_SAMPLER_2D_ARRAY: case GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE:
    case GL_UNSIGNED_INT_SAMPLER_BUFFER: case GL_UNSIGNED_INT_SAMPLER_CUBE_MAP_ARRAY:
    case GL_UNSIGNED_INT_IMAGE_2D: case GL_UNSIGNED_INT_IMAGE_3D: case GL_UNSIGNED_INT_IMAGE_CUBE:
    case GL_UNSIGNED_INT_IMAGE_2D_ARRAY: case GL_UNSIGNED_INT_IMAGE_BUFFER:
    case GL_UNSIGNED_INT_IMAGE_CUBE_MAP_ARRAY: return DataType::UInt;
    default: return DataType::Float;
    }
}

// Components of a vector data type (1 for scalars), 0 for others.
int componentsOf(DataType t) {
    switch (t) {
    case DataType::Float: case DataType::Int: case DataType::UInt: case DataType::Bool: return 1;
    case DataType::Float2: case DataType::Int2: case DataType::UInt2: case DataType::Bool2: return 2;
    case DataType::Float3: case DataType::Int3: case DataType::UInt3: case DataType::Bool3: return 3;
    case DataType::Float4: case DataType::Int4: case DataType::UInt4: case DataType::Bool4: return 4;
    default: return 0;
    }
}

bool isBool(DataType t) { return t == DataType::Bool || t == DataType::Bool2 || t == DataType::Bool3 || t == DataType::Bool4; }

struct Member {
    std::string name;
    GLint offset = 0;
    GLenum type = 0;
    GLint arraySize = 1;
    GLint arrayStride = 0;
};

// Worker only.  Members of one block of `blockInterface` (uniform or storage),
// by offset.
std::vector<Member> membersOf(GLuint program, GLenum blockInterface, GLuint block) {
    const GLenum memberInterface = blockInterface == GL_UNIFORM_BLOCK ? GL_UNIFORM : GL_BUFFER_VARIABLE;
    GLint count = 0;
    const GLenum countProp = GL_NUM_ACTIVE_VARIABLES;
    glGetProgramResourceiv(program, blockInterface, block, 1, &countProp, 1, nullptr, &count);
    std::vector<GLint> indices(static_cast<size_t>(std::max(count, 0)));
    const GLenum listProp = GL_ACTIVE_VARIABLES;
    if (count > 0) glGetProgramResourceiv(program, blockInterface, block, 1, &listProp, count, nullptr, indices.data());
    std::vector<Member> members;
    for (GLint index : indices) {
        char name[256] = {};
        glGetProgramResourceName(program, memberInterface, static_cast<GLuint>(index), sizeof(name), nullptr, name);
        const GLenum props[4] = {GL_OFFSET, GL_TYPE, GL_ARRAY_SIZE, GL_ARRAY_STRIDE};
        GLint values[4] = {0, 0, 1, 0};
        glGetProgramResourceiv(program, memberInterface, static_cast<GLuint>(index), 4, props, 4, nullptr, values);
        Member m;
        m.name = name;
        const size_t bracket = m.name.find("[0]");
        if (bracket != std::string::npos && bracket + 3 == m.name.size()) m.name.resize(bracket);
        m.offset = values[0];
        m.type = static_cast<GLenum>(values[1]);
        m.arraySize = values[2];
        m.arrayStride = values[3];
        members.push_back(m);
    }
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.offset < b.offset; });
    return members;
}

// Why a member's GL layout differs from the platform's, or empty.
std::string layoutFault(const std::vector<Member>& members, bool std140) {
    for (size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        const DataType t = dataTypeOfGl(m.type);
        if (isBool(t)) return "bool member " + m.name + " (4 bytes per component here, 1 on the platform)";
        if (i > 0) {
            const Member& p = members[i - 1];
            if (componentsOf(dataTypeOfGl(p.type)) == 3 && p.arraySize <= 1 && m.offset == p.offset + 12)
                return "member " + m.name + " packed into the last four bytes of " + p.name;
        }
        if (!std140) continue;
        if (m.name.find('.') != std::string::npos) return "nested struct member " + m.name + " in a std140 block";
        if (m.arraySize > 1 && (componentsOf(t) == 1 || componentsOf(t) == 2))
            return "array " + m.name + " of scalars or two-component vectors in a std140 block";
        if (m.type == GL_FLOAT_MAT2 || m.type == GL_FLOAT_MAT3x2 || m.type == GL_FLOAT_MAT4x2)
            return "two-row matrix " + m.name + " in a std140 block";
    }
    return {};
}

std::shared_ptr<StructType> structOf(const std::vector<Member>& members) {
    auto type = std::make_shared<StructType>();
    for (const Member& m : members) {
        StructMember s;
        s.name = m.name;
        s.offset = static_cast<size_t>(m.offset);
        s.dataType = dataTypeOfGl(m.type);
        if (m.arraySize > 1) {
            s.arrayType = std::make_shared<ArrayType>();
            s.arrayType->elementType = s.dataType;
            s.arrayType->arrayLength = static_cast<size_t>(m.arraySize);
            s.arrayType->stride = static_cast<size_t>(m.arrayStride);
            s.dataType = DataType::Array;
        }
        type->members.push_back(s);
    }
    return type;
}

enum Stage { VertexStage = 0, FragmentStage = 1, ComputeStage = 2 };

GLenum referencedBy(Stage stage) {
    return stage == VertexStage ? GL_REFERENCED_BY_VERTEX_SHADER
           : stage == FragmentStage ? GL_REFERENCED_BY_FRAGMENT_SHADER
                                    : GL_REFERENCED_BY_COMPUTE_SHADER;
}

// Worker only: the arguments of one stage of a linked program; false with
// *error when a block is laid out differently from the platform.
bool argumentsOf(GLuint program, Stage stage, std::vector<Argument>& out, std::string* error) {
    for (GLenum blockInterface : {GL_UNIFORM_BLOCK, GL_SHADER_STORAGE_BLOCK}) {
        GLint count = 0;
        glGetProgramInterfaceiv(program, blockInterface, GL_ACTIVE_RESOURCES, &count);
        for (GLint b = 0; b < count; ++b) {
            const GLenum props[3] = {GL_BUFFER_BINDING, GL_BUFFER_DATA_SIZE, referencedBy(stage)};
            GLint values[3] = {0, 0, 0};
            glGetProgramResourceiv(program, blockInterface, static_cast<GLuint>(b), 3, props, 3, nullptr, values);
            // A compute program has one stage: every active block is its own
            // (and some GLs answer 0 for the compute stage's reference).
            if (!values[2] && stage != ComputeStage) continue;
            char name[256] = {};
            glGetProgramResourceName(program, blockInterface, static_cast<GLuint>(b), sizeof(name), nullptr, name);
            const std::vector<Member> members = membersOf(program, blockInterface, static_cast<GLuint>(b));
            const std::string fault = layoutFault(members, blockInterface == GL_UNIFORM_BLOCK);
            if (!fault.empty()) {
                setError(error, std::string("block ") + name + ": " + fault + " is laid out differently from the platform");
                return false;
            }
            Argument a;
            a.name = std::strcmp(name, kBufferBlockName) == 0 ? "buffer" : name;
            a.type = ArgumentType::Buffer;
            a.index = static_cast<unsigned>(values[0]);
            a.access = blockInterface == GL_UNIFORM_BLOCK ? ArgumentAccess::ReadOnly : ArgumentAccess::ReadWrite;
            a.bufferDataSize = static_cast<size_t>(values[1]);
            a.bufferDataType = DataType::Struct;
            a.bufferStructType = structOf(members);
            out.push_back(a);
        }
    }
    GLint uniforms = 0;
    glGetProgramInterfaceiv(program, GL_UNIFORM, GL_ACTIVE_RESOURCES, &uniforms);
    for (GLint u = 0; u < uniforms; ++u) {
        const GLenum props[4] = {GL_TYPE, GL_BLOCK_INDEX, GL_LOCATION, referencedBy(stage)};
        GLint values[4] = {0, -1, -1, 0};
        glGetProgramResourceiv(program, GL_UNIFORM, static_cast<GLuint>(u), 4, props, 4, nullptr, values);
        const GLenum type = static_cast<GLenum>(values[0]);
        if (values[1] != -1 || (!values[3] && stage != ComputeStage) || (!isSampler(type) && !isImage(type))) continue;
        char name[256] = {};
        glGetProgramResourceName(program, GL_UNIFORM, static_cast<GLuint>(u), sizeof(name), nullptr, name);
        GLint binding = 0;
        glGetUniformiv(program, values[2], &binding);
        Argument t;
        t.name = name;
        t.type = ArgumentType::Texture;
        t.index = static_cast<unsigned>(binding);
        t.textureType = textureTypeOfGl(type);
        t.textureDataType = textureDataTypeOfGl(type);
        t.access = isImage(type) ? ArgumentAccess::ReadWrite : ArgumentAccess::ReadOnly;
        out.push_back(t);
        if (isSampler(type)) {
            Argument s;
            s.name = std::string(name) + "Sampler";
            s.type = ArgumentType::Sampler;
            s.index = static_cast<unsigned>(binding);
            out.push_back(s);
        }
    }
    return true;
}

// Worker only: a program of the given stages' sources; 0 with *error on failure.
GLuint linkProgram(const std::vector<std::pair<GLenum, const std::string*>>& stages, std::string* error) {
    GLuint program = glCreateProgram();
    for (const auto& [stage, source] : stages) {
        GLuint shader = glCreateShader(stage);
        const char* text = source->c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(program, length, nullptr, &log[0]);
        log.resize(std::strlen(log.c_str()));
        setError(error, "link failed: " + log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace

DataType dataTypeOfGl(unsigned glType) {
    switch (glType) {
    case GL_FLOAT: return DataType::Float;
    case GL_FLOAT_VEC2: return DataType::Float2;
    case GL_FLOAT_VEC3: return DataType::Float3;
    case GL_FLOAT_VEC4: return DataType::Float4;
    case GL_FLOAT_MAT2: return DataType::Float2x2;
    case GL_FLOAT_MAT2x3: return DataType::Float2x3;
    case GL_FLOAT_MAT2x4: return DataType::Float2x4;
    case GL_FLOAT_MAT3x2: return DataType::Float3x2;
    case GL_FLOAT_MAT3: return DataType::Float3x3;
    case GL_FLOAT_MAT3x4: return DataType::Float3x4;
    case GL_FLOAT_MAT4x2: return DataType::Float4x2;
    case GL_FLOAT_MAT4x3: return DataType::Float4x3;
    case GL_FLOAT_MAT4: return DataType::Float4x4;
    case GL_INT: return DataType::Int;
    case GL_INT_VEC2: return DataType::Int2;
    case GL_INT_VEC3: return DataType::Int3;
    case GL_INT_VEC4: return DataType::Int4;
    case GL_UNSIGNED_INT: return DataType::UInt;
    case GL_UNSIGNED_INT_VEC2: return DataType::UInt2;
    case GL_UNSIGNED_INT_VEC3: return DataType::UInt3;
    case GL_UNSIGNED_INT_VEC4: return DataType::UInt4;
    case GL_BOOL: return DataType::Bool;
    case GL_BOOL_VEC2: return DataType::Bool2;
    case GL_BOOL_VEC3: return DataType::Bool3;
    case GL_BOOL_VEC4: return DataType::Bool4;
    default: return isSampler(glType) || isImage(glType) ? DataType::Texture : DataType::None;
    }
}

const StructMember* StructType::memberByName(const std::string& name) const {
    for (const StructMember& m : members)
        if (m.name == name) return &m;
    return nullptr;
}

RenderPipelineState::RenderPipelineState(Device* device, const RenderPipelineDescriptor& descriptor)
    : m_device(device), m_descriptor(descriptor) {
    m_device->retain();
    m_descriptor.vertexFunction = nullptr;  // the state keeps its program, not the functions
    m_descriptor.fragmentFunction = nullptr;
}

RenderPipelineState::~RenderPipelineState() {
    const GLuint program = m_program;
    if (program) m_device->post([program] { glDeleteProgram(program); });
    m_device->release();
}

RenderPipelineState* RenderPipelineState::create(Device* device, const RenderPipelineDescriptor& d, unsigned options,
                                                 RenderPipelineReflection* reflection, std::string* error) {
    if (!device || !d.vertexFunction || d.vertexFunction->functionType() != FunctionType::Vertex ||
        (d.fragmentFunction && d.fragmentFunction->functionType() != FunctionType::Fragment)) {
        setError(error, "a render pipeline needs a vertex function (and a fragment function, if any)");
        return nullptr;
    }
    // GL ES links a vertex shader only with a fragment shader, of the same
    // language version.
    std::string kEmptyFragment = "#version 300 es\nvoid main() {}\n";
    {
        const std::string& vertex = d.vertexFunction->source();
        const size_t at = vertex.find("#version");
        if (at != std::string::npos) kEmptyFragment = vertex.substr(at, vertex.find('\n', at) - at) + "\nvoid main() {}\n";
    }
    GLuint program = 0;
    bool ok = true;
    RenderPipelineReflection found;
    std::vector<ImageUniform> images;
    device->run([&] {
        program = linkProgram({{GL_VERTEX_SHADER, &d.vertexFunction->source()},
                               {GL_FRAGMENT_SHADER, d.fragmentFunction ? &d.fragmentFunction->source() : &kEmptyFragment}},
                              error);
        if (!program) {
            ok = false;
            return;
        }
        ok = argumentsOf(program, VertexStage, found.vertexArguments, error) &&
             argumentsOf(program, FragmentStage, found.fragmentArguments, error);
        // A sampler only the vertex stage reads takes its texture from the
        // vertex slots' units.
        GLint uniforms = 0;
        glGetProgramInterfaceiv(program, GL_UNIFORM, GL_ACTIVE_RESOURCES, &uniforms);
        for (GLint u = 0; ok && u < uniforms; ++u) {
            const GLenum props[4] = {GL_TYPE, GL_LOCATION, GL_REFERENCED_BY_VERTEX_SHADER, GL_REFERENCED_BY_FRAGMENT_SHADER};
            GLint values[4] = {0, -1, 0, 0};
            glGetProgramResourceiv(program, GL_UNIFORM, static_cast<GLuint>(u), 4, props, 4, nullptr, values);
            const GLenum type = static_cast<GLenum>(values[0]);
            if (values[1] < 0 || (!isSampler(type) && !isImage(type))) continue;
            GLint binding = 0;
            glGetUniformiv(program, values[1], &binding);
            if (isImage(type)) {
                images.push_back({static_cast<unsigned>(binding), values[2] != 0 && values[3] == 0});
                continue;
            }
            if (!values[2] || values[3]) continue;
            glProgramUniform1i(program, values[1], RenderCommandEncoder::textureUnit(true, binding));
        }
        if (!ok) {
            glDeleteProgram(program);
            program = 0;
        }
    });
    if (!ok) return nullptr;
    if (reflection && (options & PipelineOptionArgumentInfo)) *reflection = std::move(found);
    auto* state = new RenderPipelineState(device, d);
    state->m_program = program;
    state->m_images = std::move(images);
    return state;
}

ComputePipelineState::ComputePipelineState(Device* device) : m_device(device) { m_device->retain(); }

ComputePipelineState::~ComputePipelineState() {
    std::vector<GLuint> programs;
    if (m_program) programs.push_back(m_program);
    for (const auto& sized : m_sized)
        if (sized.second) programs.push_back(sized.second);
    if (!programs.empty())
        m_device->post([programs] {
            for (GLuint program : programs) glDeleteProgram(program);
        });
    m_device->release();
}

// The line the library puts into kernels that declare no local size.
constexpr const char* kDefaultLocalSize = "layout(local_size_x = 1) in;";

unsigned ComputePipelineState::programFor(unsigned x, unsigned y, unsigned z) {
    if (m_declaresLocalSize || (x == 1 && y == 1 && z == 1)) return m_program;
    const std::array<unsigned, 3> key = {x, y, z};
    for (const auto& sized : m_sized)
        if (sized.first == key) return sized.second;
    std::string source = m_source;
    const size_t at = source.find(kDefaultLocalSize);
    GLuint program = 0;
    if (at != std::string::npos) {
        source.replace(at, std::strlen(kDefaultLocalSize),
                       "layout(local_size_x = " + std::to_string(x) + ", local_size_y = " + std::to_string(y) +
                           ", local_size_z = " + std::to_string(z) + ") in;");
        std::string error;
        program = linkProgram({{GL_COMPUTE_SHADER, &source}}, &error);
        if (!program)
            std::fprintf(stderr, "[mtl] kernel with threadgroups of %ux%ux%u: %s\n", x, y, z, error.c_str());
    }
    // A failure is remembered too, so the log line comes once.
    m_sized.push_back({key, program});
    return program;
}

ComputePipelineState* ComputePipelineState::create(Device* device, Function* function, unsigned options,
                                                   ComputePipelineReflection* reflection, std::string* error) {
    if (!device || !function || function->functionType() != FunctionType::Kernel) {
        setError(error, "a compute pipeline needs a kernel function");
        return nullptr;
    }
    GLuint program = 0;
    bool ok = true;
    GLint size[3] = {1, 1, 1};
    ComputePipelineReflection found;
    std::vector<unsigned> images;
    device->run([&] {
        program = linkProgram({{GL_COMPUTE_SHADER, &function->source()}}, error);
        if (!program) {
            ok = false;
            return;
        }
        glGetProgramiv(program, GL_COMPUTE_WORK_GROUP_SIZE, size);
        ok = argumentsOf(program, ComputeStage, found.arguments, error);
        GLint uniforms = 0;
        glGetProgramInterfaceiv(program, GL_UNIFORM, GL_ACTIVE_RESOURCES, &uniforms);
        for (GLint u = 0; ok && u < uniforms; ++u) {
            const GLenum props[2] = {GL_TYPE, GL_LOCATION};
            GLint values[2] = {0, -1};
            glGetProgramResourceiv(program, GL_UNIFORM, static_cast<GLuint>(u), 2, props, 2, nullptr, values);
            if (values[1] < 0 || !isImage(static_cast<GLenum>(values[0]))) continue;
            GLint binding = 0;
            glGetUniformiv(program, values[1], &binding);
            images.push_back(static_cast<unsigned>(binding));
        }
        if (!ok) {
            glDeleteProgram(program);
            program = 0;
        }
    });
    if (!ok) return nullptr;
    if (function->declaresLocalSize()) {
        // The declared local size, as the threadgroup-memory argument "layout".
        Argument layout;
        layout.name = "layout";
        layout.type = ArgumentType::ThreadgroupMemory;
        layout.threadgroupMemoryStructType = std::make_shared<StructType>();
        const char* names[3] = {"local_size_x", "local_size_y", "local_size_z"};
        for (int i = 0; i < 3; ++i) {
            StructMember m;
            m.name = names[i];
            m.dataType = DataType::Array;
            m.offset = static_cast<size_t>(i) * 4;
            m.arrayType = std::make_shared<ArrayType>();
            m.arrayType->elementType = DataType::UInt;
            m.arrayType->arrayLength = static_cast<size_t>(size[i]);
            m.arrayType->stride = 4;
            layout.threadgroupMemoryStructType->members.push_back(m);
        }
        found.arguments.insert(found.arguments.begin(), layout);
    }
    if (reflection && (options & PipelineOptionArgumentInfo)) *reflection = std::move(found);
    auto* state = new ComputePipelineState(device);
    state->m_program = program;
    state->m_declaresLocalSize = function->declaresLocalSize();
    state->m_source = function->source();
    state->m_images = std::move(images);
    for (int i = 0; i < 3; ++i) state->m_localSize[i] = static_cast<unsigned>(size[i]);
    return state;
}

}  // namespace platform::mtl
