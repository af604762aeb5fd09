#pragma once
// The calibrated camera intrinsics of the current device, looked up in the
// calibration table by the detection wrappers and the tracking-AR adapter.

#include <cmath>
#include <mutex>

namespace VQE {

struct vqe_calibrated_intrinsic_st {
    virtual ~vqe_calibrated_intrinsic_st() = default;

    float m_fx = 0, m_fy = 0, m_cx = 0, m_cy = 0;  // pixels
    float m_fovx = 0, m_fovy = 0;                  // degrees
    double m_camImuTimestampDelta = 0;
    bool m_set = false;
    // Serialises the lookup of whoever owns the record.
    std::mutex m_mutex;

    // The product of the four values, in single precision, is not near zero.
    bool isValid() const { return std::fabs(m_fx * m_fy * m_cx * m_cy) > 0.001f; }
    void clear() {
        m_fx = m_fy = m_cx = m_cy = 0;
        m_fovx = m_fovy = 0;
        m_camImuTimestampDelta = 0;
        m_set = false;
    }
};

}  // namespace VQE
