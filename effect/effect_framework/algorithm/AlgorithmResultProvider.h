#pragma once
// Answers the public query for a general algorithm result: asks the attached
// algorithm system for the record of one requirement bit and copies it into
// the caller's public record with the copier registered for that bit.
// Frame thread, under the effect manager's mutex.

#include <bitset>
#include <functional>
#include <unordered_map>

struct algorithm_internal_result_st;

namespace VQE {

struct vqe_base_effect_info_st;

class AlgorithmSystemInterface;

class AlgorithmResultProvider {
public:
    // (record, output, extra) -> 0 or a negative code.
    using Copier = std::function<int(algorithm_internal_result_st*, vqe_base_effect_info_st*, int)>;

    // Registers the hand-TV copier (bit 91), which has nothing to give: -14.
    AlgorithmResultProvider();

    void attachAlgorithmSystem(AlgorithmSystemInterface* system) { m_system = system; }
    void detachAlgorithmSystem() { m_system = nullptr; }
    // The wrappers that define the face (bit 0), skeleton (bit 11) and SLAM
    // (bit 3) records register their copiers here.
    void registerCopier(int bit, Copier copier);

    // -11 without a system, a record or a copier; otherwise the copier's answer.
    int getGeneralAlgorithmResult(vqe_base_effect_info_st* output, int bit, int extra);

private:
    AlgorithmSystemInterface* m_system = nullptr;
    std::unordered_map<std::bitset<128>, Copier> m_copiers;
};

}  // namespace VQE
