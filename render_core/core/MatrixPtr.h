#pragma once
// A counted block of a fixed number of contiguous 4x4 matrices (a skin's joint
// palette, for instance), uploaded as one array.

#include <cstddef>
#include <memory>

#include "render_core/core/Mat4.h"
#include "render_core/core/Referenced.h"

namespace VRC {

class MatrixPtr : public Referenced {
public:
    // `count` identity matrices.
    explicit MatrixPtr(size_t count) : m_count(count), m_matrices(new Mat4[count]) {
        for (size_t i = 0; i < count; ++i) m_matrices[i] = Mat4::IDENTITY;
    }
    MatrixPtr(const MatrixPtr&) = delete;
    MatrixPtr& operator=(const MatrixPtr&) = delete;

    size_t size() const { return m_count; }
    Mat4* data() { return m_matrices.get(); }
    const Mat4* data() const { return m_matrices.get(); }
    Mat4& operator[](size_t i) { return m_matrices[i]; }
    const Mat4& operator[](size_t i) const { return m_matrices[i]; }

private:
    size_t m_count;
    std::unique_ptr<Mat4[]> m_matrices;
};

}  // namespace VRC
