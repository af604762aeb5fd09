#pragma once
// Elementary distortions of the generated distortion shader.  Each owns a
// block of vec4 parameters (its uniform array "param<index>") and supplies
// the declaration and the code block that moves the working coordinate
// `textureCoordinateToUse` (y stretched by `aspectRatio` about 0.5).  Setters
// do nothing until initParamBuf made the buffer.  Frame thread only.

#include <cstdint>
#include <memory>
#include <string>

namespace VQE {

struct vqe_face_distortionV2_item_st;

struct vqe_distortion_param_st {
    std::string name;
    int32_t count = 0;  // floats
    std::unique_ptr<float[]> buffer;
};

class DistortionBase {
public:
    virtual ~DistortionBase();
    virtual std::string GetUniformString() const;
    virtual std::string GetFilterString() const = 0;
    virtual int GetUniformUsed() const = 0;
    virtual void Enable(bool enable) = 0;
    virtual vqe_distortion_param_st& GetParams() { return m_params; }
    virtual bool initParamBuf() = 0;

    void SetIdx(unsigned index);
    unsigned GetIdx() const { return m_idx; }
    int32_t m_priority = 0;
    vqe_face_distortionV2_item_st* m_item = nullptr;

protected:
    // Writes buffer[pos] when the buffer exists.
    void set(int pos, float value);
    bool makeBuffer(const float* defaults, int count);

    unsigned m_idx = 0;
    vqe_distortion_param_st m_params;
};

class Bulge : public DistortionBase {
public:
    std::string GetFilterString() const override;
    int GetUniformUsed() const override { return 3; }
    void Enable(bool enable) override { set(11, enable ? 1.f : 0.f); }
    bool initParamBuf() override;

    void SetCenter(float x, float y) { set(0, x), set(1, y); }
    void SetRadius(float x, float y) { set(2, x), set(3, y); }
    void SetScale(float x, float y) { set(4, x), set(5, y); }
    void SetRange(float min, float max) { set(6, min), set(7, max); }
    void SetSignFlag(float x, float y) { set(8, x), set(9, y); }
    virtual void SetAngle(float a) { set(10, a); }

protected:
    std::string fromTemplate(const char* body) const;
};

class Pinch : public Bulge {
public:
    std::string GetFilterString() const override;
};

class Shift : public Bulge {
public:
    std::string GetFilterString() const override;
    void SetTarget(float x, float y) { SetRange(x, y); }
};

class Twist : public Bulge {
public:
    std::string GetFilterString() const override;
};

class BulgeEx : public Bulge {
public:
    std::string GetFilterString() const override;
    int GetUniformUsed() const override { return 5; }
    bool initParamBuf() override;
    // Start scale x, y, breakpoints x, y, exponents below x, y and above x, y.
    void SetParamsEx(const float* params);
};

class Stretch : public Bulge {
public:
    std::string GetFilterString() const override;
    int GetUniformUsed() const override { return 2; }
    void Enable(bool enable) override { set(7, enable ? 1.f : 0.f); }
    bool initParamBuf() override;
    void SetTarget(float x, float y) { set(4, x), set(5, y); }
    void SetAngle(float a) override { set(6, a); }
};

class DistortionFactory {
public:
    using Creator = DistortionBase* (*)();
    // The first creator of a type stays.
    static void registerDistortion(int type, Creator creator);
    // A new primitive, or null for a type without a creator.
    static DistortionBase* createDistortion(int type);
};

}  // namespace VQE
