#pragma once
// A chain node holding a small chain of its own: member nodes by tag, the
// init members that receive the group's inputs and start the inner chain, and
// one terminal member whose output is the group's output.  To the outer chain
// a group is one node.
//
// Ownership: the group owns every member in m_filters and deletes them in
// release(); a member must not be deleted elsewhere.  The init list and the
// terminal slot only point at members.  The member map and the init list are
// guarded by m_mutex; drawing runs on the frame thread.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "effect/effect_framework/protocol/VQEProtocol.h"

namespace VQE {

// A group's parameter record: kind GROUP_RECORD_KIND, its tag and its
// members' records in order (owned).
struct vqe_base_group_st : vqe_protocol_param_st {
    vqe_base_group_st();
    ~vqe_base_group_st() override;
    std::string groupTag;
    std::vector<vqe_protocol_param_st*> members;
};

class VQEGroup : public VQEProtocol {
public:
    VQEGroup();
    ~VQEGroup() override;

    // A node for any record: a filter from the filter factory, or a group
    // built recursively.  The node takes ownership of the record; null (and
    // the record left with the caller) when nothing can be built.
    static VQEProtocol* buildProtocol(vqe_protocol_param_st* param, VQEBaseFeature* feature,
                                      EffectInterface* effect = nullptr);
    static VQEGroup* buildGroup(vqe_base_group_st* record, VQEBaseFeature* feature,
                                EffectInterface* effect = nullptr);

    // False for null or a tag already in the group (the node stays the caller's).
    virtual bool addFilter(VQEProtocol* node);
    virtual void attachTarget(VQEProtocol* source, const std::vector<vqe_filter_target_st>& targets);
    // Removes and deletes the member; false for an unknown tag.
    virtual bool removeFilter(const std::string& tag);
    virtual VQEProtocol* getFilterByTag(const std::string& tag);
    virtual VQEProtocol* getFilterByIndex(int32_t) { return nullptr; }
    bool addInitFilter(VQEProtocol* node);
    bool addTerminalFilter(VQEProtocol* node);

    bool draw(VRC::CBundle& bundle) override;
    int32_t checkResExistOrLoaded() override { return 256; }
    void active(bool value) override;
    void setInputTexture(VRC::Texture* texture, int32_t index) override;
    void setOutputTexture(VRC::Texture* texture) override;
    VRC::Texture* getOutputTexture() override;
    VRC::Texture* getStageOutputTexture() override;
    void setViewport(const VRC::Viewport& viewport) override;
    void attachContext(EffectContext* context) override;
    void processNewFrame(VRC::CBundle& bundle, int32_t index) override;
    void clearAllInputs() override;
    void setEnable(bool value) override;
    bool isEnable() override { return VQEProtocol::isEnable(); }
    std::string getTag() override { return m_tag; }

    // Deletes every member and clears the group.
    void release();

    size_t memberCount();
    const std::vector<VQEProtocol*>& getInitFilters() const { return m_initFilters; }
    VQEProtocol* getTerminalFilter() const { return m_terminalFilter; }
    bool isActive() const { return m_active; }

protected:
    bool insertLocked(VQEProtocol* node);

    std::mutex m_mutex;
    std::map<std::string, VQEProtocol*> m_filters;
    bool m_active = false;
    std::vector<VQEProtocol*> m_initFilters;
    VQEProtocol* m_terminalFilter = nullptr;
    int32_t m_lastIndex = 0;
};

}  // namespace VQE
