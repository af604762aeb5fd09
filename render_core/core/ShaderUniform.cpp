#include "render_core/core/ShaderUniform.h"

#include "render_core/core/Color.h"
#include "render_core/core/Mat3.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"

namespace VRC {

namespace {
template <class... Args>
ShaderUniform* make(const std::string& name, DataType type, const Args&... args) {
    auto* u = new ShaderUniform(name, type);
    u->setData(args...);
    return u;
}
}  // namespace

Uniform* ShaderUniform::clone() {
    auto* copy = new ShaderUniform(m_name, m_type);
    cloneData(copy);
    return copy;
}

ShaderUniform* ShaderUniform::create(const std::string& name, DataType type) {
    return new ShaderUniform(name, type);
}
ShaderUniform* ShaderUniform::create(const std::string& n, bool v) { return make(n, DT_INT, v); }
ShaderUniform* ShaderUniform::create(const std::string& n, int v) { return make(n, DT_INT, v); }
ShaderUniform* ShaderUniform::create(const std::string& n, float v) { return make(n, DT_FLOAT, v); }
ShaderUniform* ShaderUniform::create(const std::string& n, const Vec2& v) {
    return make(n, DT_FLOAT2, v);
}
ShaderUniform* ShaderUniform::create(const std::string& n, const Vec3& v) {
    return make(n, DT_FLOAT3, v);
}
ShaderUniform* ShaderUniform::create(const std::string& n, const Vec4& v) {
    return make(n, DT_FLOAT4, v);
}
ShaderUniform* ShaderUniform::create(const std::string& n, const Color& v) {
    return make(n, DT_FLOAT4, v);
}
ShaderUniform* ShaderUniform::create(const std::string& n, const Mat3& v) {
    return make(n, DT_MAT3, v);
}
ShaderUniform* ShaderUniform::create(const std::string& n, const Mat4& v) {
    return make(n, DT_MAT4, v);
}
ShaderUniform* ShaderUniform::create(const std::string& n, const int* v, size_t c) {
    return make(n, DT_INTV, v, c);
}
ShaderUniform* ShaderUniform::create(const std::string& n, const std::vector<int>& v) {
    return make(n, DT_INTV, v);
}
ShaderUniform* ShaderUniform::create(const std::string& n, const float* v, size_t c) {
    return make(n, DT_FLOATV, v, c);
}
ShaderUniform* ShaderUniform::create(const std::string& n, const std::vector<float>& v) {
    return make(n, DT_FLOATV, v);
}
ShaderUniform* ShaderUniform::create(const std::string& n, const float* v, size_t c, size_t k) {
    auto* u = new ShaderUniform(n, DT_FLOATNV);
    u->setData(const_cast<float*>(v), c, k, false);  // copied, never borrowed
    return u;
}
ShaderUniform* ShaderUniform::create(const std::string& n, const Vec2* v, size_t c) {
    return make(n, DT_FLOAT2V, v, c);
}
ShaderUniform* ShaderUniform::create(const std::string& n, const Vec3* v, size_t c) {
    return make(n, DT_FLOAT3V, v, c);
}
ShaderUniform* ShaderUniform::create(const std::string& n, const Vec4* v, size_t c) {
    return make(n, DT_FLOAT4V, v, c);
}
ShaderUniform* ShaderUniform::create(const std::string& n, const std::vector<Vec2>& v) {
    return make(n, DT_FLOAT2V, v);
}
ShaderUniform* ShaderUniform::create(const std::string& n, const std::vector<Vec3>& v) {
    return make(n, DT_FLOAT3V, v);
}
ShaderUniform* ShaderUniform::create(const std::string& n, const std::vector<Vec4>& v) {
    return make(n, DT_FLOAT4V, v);
}
ShaderUniform* ShaderUniform::create(const std::string& n, const std::vector<Mat3>& v) {
    return make(n, DT_MAT3V, v);
}
ShaderUniform* ShaderUniform::create(const std::string& n, const std::vector<Mat4>& v) {
    return make(n, DT_MAT4V, v);
}

}  // namespace VRC
