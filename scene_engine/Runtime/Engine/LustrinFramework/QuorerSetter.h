#pragma once

namespace LustrinEngine {

class Quorer;

// Makes an instance current on this thread for its scope, then restores the
// one that was current before (setters nest).
class QuorerSetter {
public:
    explicit QuorerSetter(const Quorer* quorer);
    ~QuorerSetter();
    QuorerSetter(const QuorerSetter&) = delete;
    QuorerSetter& operator=(const QuorerSetter&) = delete;

private:
    Quorer* m_previous;
};

}  // namespace LustrinEngine
