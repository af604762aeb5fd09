#include "inference/core/GpuRuntime.h"

#include <cstdio>
#include <mutex>

#include "platform/device/DeviceIdentity.h"

namespace brevalto {

namespace {

std::mutex& ImplMutex() {
    static std::mutex m;
    return m;
}

GpuImplementation& Impl() {
    static GpuImplementation impl;
    return impl;
}

GpuImplementation CurrentImpl() {
    std::lock_guard<std::mutex> lock(ImplMutex());
    return Impl();
}

}  // namespace

Network::~Network() = default;
Runtime::~Runtime() = default;

GpuImplementation RegisterGpuImplementation(const GpuImplementation& impl) {
    std::lock_guard<std::mutex> lock(ImplMutex());
    GpuImplementation old = Impl();
    // Half an implementation is none: the network needs both objects.
    Impl() = impl.make_network && impl.make_runtime ? impl : GpuImplementation();
    return old;
}

bool OsSupportGPURuntime() {
    std::printf("device id is %s\n", platform::deviceModelIdentifier().c_str());
    std::fflush(stdout);
    if (platform::systemVersion() < 11.0f) return false;
    return CurrentImpl().make_network != nullptr;
}

std::shared_ptr<Network> Network::make(RuntimeType kind) {
    const bool supported = OsSupportGPURuntime();
    if (kind != kRuntimeTypeMetal || !supported) return nullptr;
    const GpuImplementation impl = CurrentImpl();
    return impl.make_network ? impl.make_network() : nullptr;
}

std::shared_ptr<Runtime> Runtime::make(RuntimeType kind) {
    if (kind != kRuntimeTypeMetal) return nullptr;
    const GpuImplementation impl = CurrentImpl();
    if (!impl.make_runtime) return nullptr;
    std::unique_ptr<Runtime> runtime = impl.make_runtime();
    if (!runtime || !runtime->ready()) return nullptr;
    return std::shared_ptr<Runtime>(std::move(runtime));
}

}  // namespace brevalto
