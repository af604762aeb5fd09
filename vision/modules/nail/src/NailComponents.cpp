#include "vision/modules/nail/src/NailComponents.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace vorpa {
namespace module {
namespace nail {

namespace {

template <class T>
void descendingSort(std::vector<T>& v, std::vector<int>& c, int lo, int hi) {
    while (lo < hi) {
        int i = lo, e = hi;
        bool s = false;
        while (i < e) {
            if (v[i] < v[e]) {
                std::swap(v[i], v[e]);
                std::swap(c[i], c[e]);
                s = !s;
            }
            if (s)
                --e;
            else
                ++i;
        }
        descendingSort(v, c, lo, i - 1);
        lo = i + 1;
    }
}

}  // namespace

void QS(std::vector<int>& values, std::vector<int>& companions, int lo, int hi) {
    descendingSort(values, companions, lo, hi);
}

void QS_double(std::vector<double>& values, std::vector<int>& companions, int lo, int hi) {
    descendingSort(values, companions, lo, hi);
}

void ComponentLabeller::DFS(int label, int final_label) {
    // Iterative, so a long chain of merged labels cannot overflow the stack.
    m_stack.clear();
    m_stack.push_back(label);
    while (!m_stack.empty()) {
        const int k = m_stack.back();
        m_stack.pop_back();
        for (int list : m_lists_of_label[k])
            for (int member : m_equivalences[list])
                if (m_final[member] == 0) {
                    m_final[member] = final_label;
                    m_stack.push_back(member);
                }
    }
}

void ComponentLabeller::connectedComponentsWithStats_8(const cv::Mat& binary, std::vector<cv::Rect>& out,
                                                       int min_area) {
    out.clear();
    m_runs.clear();
    m_equivalences.clear();
    if (binary.empty() || binary.type() != CV_8UC1) return;

    int labels = 0;
    size_t prev_begin = 0, prev_end = 0;  // runs of the previous row in m_runs
    std::vector<int> gathered;
    for (int y = 0; y < binary.rows; ++y) {
        const unsigned char* row = binary.ptr<unsigned char>(y);
        const size_t row_begin = m_runs.size();
        for (int x = 0; x < binary.cols;) {
            if (row[x] != 255) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < binary.cols && row[x] == 255) ++x;
            Run run{y, start, x - 1, 0};
            gathered.clear();
            for (size_t p = prev_begin; p < prev_end; ++p) {
                const Run& q = m_runs[p];
                if (static_cast<long long>(run.end - q.start + 1) * (q.end - run.start + 1) >= 0)
                    gathered.push_back(q.label);
            }
            if (gathered.empty()) {
                run.label = ++labels;
            } else {
                run.label = *std::min_element(gathered.begin(), gathered.end());
                if (gathered.size() >= 2) m_equivalences.push_back(gathered);
            }
            m_runs.push_back(run);
        }
        prev_begin = row_begin;
        prev_end = m_runs.size();
    }
    if (labels == 0) return;

    m_lists_of_label.assign(labels + 1, std::vector<int>());
    for (size_t i = 0; i < m_equivalences.size(); ++i)
        for (int member : m_equivalences[i])
            if (m_lists_of_label[member].empty() || m_lists_of_label[member].back() != static_cast<int>(i))
                m_lists_of_label[member].push_back(static_cast<int>(i));
    m_final.assign(labels + 1, 0);
    int finals = 0;
    for (int k = 1; k <= labels; ++k) {
        if (m_final[k] != 0) continue;
        m_final[k] = ++finals;
        DFS(k, finals);
    }

    std::vector<int> area(finals, 0), left(finals, INT_MAX), top(finals, INT_MAX), right(finals, -1),
        bottom(finals, -1);
    for (const Run& r : m_runs) {
        const int f = m_final[r.label] - 1;
        area[f] += r.end - r.start + 1;
        left[f] = std::min(left[f], r.start);
        right[f] = std::max(right[f], r.end);
        top[f] = std::min(top[f], r.row);
        bottom[f] = std::max(bottom[f], r.row);
    }
    std::vector<int> order(finals);
    for (int i = 0; i < finals; ++i) order[i] = i;
    std::vector<int> sorted = area;
    QS(sorted, order, 0, finals - 1);
    for (int i = 0; i < finals; ++i) {
        if (sorted[i] < min_area) continue;
        const int f = order[i];
        out.emplace_back(left[f], top[f], right[f] - left[f] + 1, bottom[f] - top[f] + 1);
    }
}

}  // namespace nail
}  // namespace module
}  // namespace vorpa
