#pragma once

#include <algorithm>
#include <vector>

namespace Rvk10::Utils {

// A small collection of values: appended in order, membership by a linear search.
template<typename T>
class Set {
public:
    Set() = default;
    Set(std::initializer_list<T> values) : m_values(values) {}
    virtual ~Set() = default;

    void add(const T &value) { m_values.push_back(value); }
    bool contains(const T &value) const { return std::find(m_values.begin(), m_values.end(), value) != m_values.end(); }
    std::size_t size() const { return m_values.size(); }

private:
    std::vector<T> m_values;
};

}
