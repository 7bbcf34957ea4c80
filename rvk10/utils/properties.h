#pragma once

#include <vector>

namespace Rvk10::Utils {

class Property;

// An ordered list of parameters. Ownership is explicit: reset() and assignment delete the
// parameters they drop, a copy shares its source's parameters, destruction frees only the
// list. Several entries may carry one id; lookups take the first.
class Properties {
public:
    Properties() = default;
    Properties(const Properties &other) = default;
    Properties &operator=(const Properties &other);

    void reset();
    bool isExists(int id) const;
    Property *get(int id) const;
    // The last parameter with the id (driver methods take the last of repeated inputs).
    Property *getLast(int id) const;
    int getIdx(int id) const;
    void removeAll(int id);
    void sort();

    std::vector<Property *> &list() { return m_list; }
    const std::vector<Property *> &list() const { return m_list; }
    // Takes the parameter over; when the list cannot grow the parameter is freed before the
    // failure goes on.
    void push_back(Property *property);
    std::size_t size() const { return m_list.size(); }
    bool empty() const { return m_list.empty(); }
    std::vector<Property *>::const_iterator begin() const { return m_list.begin(); }
    std::vector<Property *>::const_iterator end() const { return m_list.end(); }

private:
    std::vector<Property *> m_list;
};

bool sortProperties(const Property *a, const Property *b);

}
