#pragma once
// The network: owns the layers in line order and the settings its loops read.
// Only the thread count lives here so far; building and running join it.
namespace brevalto {

class Net {
public:
    // Thread count of the network's parallel loops; below 2 they run inline.
    void setThreads(int n) { threads_ = n; }
    int threads() const { return threads_; }

private:
    int threads_ = 1;
};

}  // namespace brevalto
