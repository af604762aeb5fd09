#pragma once
// Key points as scripts receive them from the result views: owned copies.

struct LuaKeyPoint {
    float x = 0.0f;
    float y = 0.0f;
    bool is_detect = false;
};

struct LuaKeyPoint3D {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    bool is_detect = false;
};
