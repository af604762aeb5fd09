#pragma once
// Run-based labelling of the nail masks: 8-connected components of the
// pixels equal to 255 as bounding boxes, largest area first, and the
// in-place descending sort that orders them.  The scratch lists live in the
// labeller so a handler reuses them frame after frame.

#include <vector>

#include <opencv2/core.hpp>

namespace vorpa {
namespace module {
namespace nail {

// Descending sort of values[lo..hi] carrying companions along; equal values
// end in the order this exchange procedure leaves them.
void QS(std::vector<int>& values, std::vector<int>& companions, int lo, int hi);
void QS_double(std::vector<double>& values, std::vector<int>& companions, int lo, int hi);

class ComponentLabeller {
public:
    // Boxes of the components whose area is at least `min_area`, largest
    // first.  `binary` is 8-bit.
    void connectedComponentsWithStats_8(const cv::Mat& binary, std::vector<cv::Rect>& out, int min_area = 0);

private:
    struct Run {
        int row, start, end, label;
    };
    void DFS(int label, int final_label);

    std::vector<Run> m_runs;
    std::vector<std::vector<int>> m_equivalences;
    std::vector<std::vector<int>> m_lists_of_label;  // equivalence lists holding each label
    std::vector<int> m_final;
    std::vector<int> m_stack;
};

}  // namespace nail
}  // namespace module
}  // namespace vorpa
