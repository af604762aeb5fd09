#pragma once
// The work behind one extension.  Filters are thin adapters that forward every
// host call to their delegate.
//
// Design rules: the delegate keeps its context alive (shared with the
// provider's map) so its log lines stay valid even when the host drops the
// provider first; Log reaches the host only when a control has been handed
// to the provider, and is dropped otherwise.

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <vector>

#include "extension/ExtensionTypes.h"

namespace tavro::rtc::extension {

template <class T>
class ExtensionDelegate {
public:
    virtual ~ExtensionDelegate() = default;
    virtual void OnCreate(std::shared_ptr<ExtensionContext> context) { m_context = std::move(context); }
    virtual void OnDestroy() = 0;
    // 0 or a negative kExt* code.
    virtual int OnStart() = 0;
    virtual int OnStop() = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsEnabled() const = 0;
    virtual int SetProperty(const char* key, const void* value, size_t size) = 0;
    virtual int GetProperty(const char* key, void* value, size_t size) = 0;
    virtual bool ProcessFrame(T& frame) = 0;
    virtual void GetExtensionConfig(ExtensionConfig& config) = 0;

    const std::shared_ptr<ExtensionContext>& context() const { return m_context; }

    void Log(LOG_LEVEL level, const char* format, ...) const __attribute__((format(printf, 3, 4))) {
        IExtensionControl* control = m_context ? m_context->control.load() : nullptr;
        if (!control || !format) return;
        va_list args;
        va_start(args, format);
        va_list measure;
        va_copy(measure, args);
        const int length = std::vsnprintf(nullptr, 0, format, measure);
        va_end(measure);
        if (length < 0) {
            control->log(level, format);
        } else {
            std::vector<char> text(static_cast<size_t>(length) + 1);
            std::vsnprintf(text.data(), text.size(), format, args);
            control->log(level, text.data());
        }
        va_end(args);
    }

private:
    std::shared_ptr<ExtensionContext> m_context;
};

}  // namespace tavro::rtc::extension
