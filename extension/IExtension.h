#pragma once
#include <memory>
#include <string>

#include "extension/ExtensionDelegate.h"

namespace tavro::rtc::extension {

// Name and delegate of one extension the host received.
template <class T>
class IExtension {
public:
    explicit IExtension(const char* name) : m_name(name ? name : "") {}
    virtual ~IExtension() = default;
    virtual const char* getName() const { return m_name.c_str(); }
    // Takes ownership of the new delegate; the previous one goes when no other owner remains.
    virtual void SetDelegate(ExtensionDelegate<T>* delegate) { m_delegate.reset(delegate); }
    virtual ExtensionDelegate<T>* GetDelegate() const { return m_delegate.get(); }

protected:
    std::string m_name;
    std::shared_ptr<ExtensionDelegate<T>> m_delegate;
};

}  // namespace tavro::rtc::extension
