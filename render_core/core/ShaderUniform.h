#pragma once
// A data buffer sent to a program by name.  The create functions return a new
// uniform at reference count 0 (for the caller to wrap in a SharePtr) with a
// type fixed by the value given.

#include <string>
#include <vector>

#include "render_core/core/DataBuffer.h"

namespace VRC {

class ShaderUniform : public DataBuffer {
public:
    ShaderUniform() = default;
    ShaderUniform(const char* name, DataType type) : DataBuffer(name, type) {}
    ShaderUniform(const std::string& name, DataType type) : DataBuffer(name, type) {}

    Uniform* clone() override;

    static ShaderUniform* create(const std::string& name, DataType type);
    static ShaderUniform* create(const std::string& name, bool value);
    static ShaderUniform* create(const std::string& name, int value);
    static ShaderUniform* create(const std::string& name, float value);
    static ShaderUniform* create(const std::string& name, const Vec2& value);
    static ShaderUniform* create(const std::string& name, const Vec3& value);
    static ShaderUniform* create(const std::string& name, const Vec4& value);
    static ShaderUniform* create(const std::string& name, const Color& value);
    static ShaderUniform* create(const std::string& name, const Mat3& value);
    static ShaderUniform* create(const std::string& name, const Mat4& value);
    static ShaderUniform* create(const std::string& name, const int* values, size_t count);
    static ShaderUniform* create(const std::string& name, const std::vector<int>& values);
    static ShaderUniform* create(const std::string& name, const float* values, size_t count);
    static ShaderUniform* create(const std::string& name, const std::vector<float>& values);
    // DT_FLOATNV: `count` elements of `floatsPerElement` floats, copied.
    static ShaderUniform* create(const std::string& name, const float* values, size_t count,
                                 size_t floatsPerElement);
    static ShaderUniform* create(const std::string& name, const Vec2* values, size_t count);
    static ShaderUniform* create(const std::string& name, const Vec3* values, size_t count);
    static ShaderUniform* create(const std::string& name, const Vec4* values, size_t count);
    static ShaderUniform* create(const std::string& name, const std::vector<Vec2>& values);
    static ShaderUniform* create(const std::string& name, const std::vector<Vec3>& values);
    static ShaderUniform* create(const std::string& name, const std::vector<Vec4>& values);
    static ShaderUniform* create(const std::string& name, const std::vector<Mat3>& values);
    static ShaderUniform* create(const std::string& name, const std::vector<Mat4>& values);
};

}  // namespace VRC
