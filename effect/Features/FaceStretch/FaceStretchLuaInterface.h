#pragma once
// What package scripts may do with a face stretch: read the stretch points
// of the last frame, read and edit the template's stretch pairs (edits reach
// the deformation on the next frame after setDirty) and pick the face.
//
// Point lists reach scripts as FaceStretchPointList handles: each shares the
// list it reads and checks every index against the list's current length, so
// a script never holds a pointer into memory that may move or go away.

#include <memory>
#include <vector>

#include "render_core/core/Vec2.h"

namespace VQE {

class FaceStretchPointList {
public:
    FaceStretchPointList() = default;
    explicit FaceStretchPointList(std::shared_ptr<std::vector<VRC::Vec2>> points) : m_points(std::move(points)) {}

    int size() const { return m_points ? static_cast<int>(m_points->size()) : 0; }
    bool get(int i, VRC::Vec2& out) const {
        if (i < 0 || i >= size()) return false;
        out = (*m_points)[static_cast<size_t>(i)];
        return true;
    }
    bool set(int i, const VRC::Vec2& value) {
        if (i < 0 || i >= size()) return false;
        (*m_points)[static_cast<size_t>(i)] = value;
        return true;
    }

private:
    std::shared_ptr<std::vector<VRC::Vec2>> m_points;
};

class FaceStretchLuaInterface {
public:
    virtual ~FaceStretchLuaInterface() = default;
    virtual void setDirty() = 0;
    virtual int setIndex(int index) = 0;
    virtual FaceStretchPointList getStretchQ() = 0;
    virtual FaceStretchPointList getStretchP() = 0;
    virtual FaceStretchPointList getTemplateQ() = 0;
    virtual FaceStretchPointList getTemplateP() = 0;
};

}  // namespace VQE
