#pragma once
// A named step that runs over the frame bundle before the features draw.
// It initialises itself on its first enabled run and can be switched off.

#include <string>

namespace VRC {
class CBundle;
class RenderEngine;
}  // namespace VRC

namespace VQE {

class PreProcessor {
public:
    explicit PreProcessor(std::string name) : m_name(std::move(name)) {}
    virtual ~PreProcessor() = default;
    PreProcessor(const PreProcessor&) = delete;
    PreProcessor& operator=(const PreProcessor&) = delete;

    const std::string& getName() const { return m_name; }
    void enable(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }
    bool isInitialized() const { return m_initialized; }
    void attach(VRC::RenderEngine* engine) { m_engine = engine; }
    VRC::RenderEngine* getRenderEngine() const { return m_engine; }

    // Nothing while disabled; init() before the first handle().
    void process(VRC::CBundle& bundle) {
        if (!m_enabled) return;
        if (!m_initialized) {
            init();
            m_initialized = true;
        }
        handle(bundle);
    }

protected:
    virtual void init() = 0;
    virtual void handle(VRC::CBundle& bundle) = 0;

private:
    VRC::RenderEngine* m_engine = nullptr;
    bool m_initialized = false;
    bool m_enabled = true;
    std::string m_name;
};

}  // namespace VQE
