#include "utils/properties.h"

#include <algorithm>

#include "utils/property.h"

namespace Rvk10::Utils {

Properties &Properties::operator=(const Properties &other)
{
    if (this == &other)
        return *this;
    std::vector<Property *> copies;
    copies.reserve(other.m_list.size());
    for (const Property *property : other.m_list)
        copies.push_back(property ? property->copy() : nullptr);
    reset();
    m_list = std::move(copies);
    return *this;
}

void Properties::push_back(Property *property)
{
    try {
        m_list.push_back(property);
    } catch (...) {
        delete property;
        throw;
    }
}

void Properties::reset()
{
    for (Property *property : m_list)
        delete property;
    m_list.clear();
}

bool Properties::isExists(int id) const
{
    return getIdx(id) >= 0;
}

Property *Properties::get(int id) const
{
    const int index = getIdx(id);
    return index < 0 ? nullptr : m_list[static_cast<std::size_t>(index)];
}

Property *Properties::getLast(int id) const
{
    for (auto it = m_list.rbegin(); it != m_list.rend(); ++it)
        if (*it && (*it)->id() == id)
            return *it;
    return nullptr;
}

int Properties::getIdx(int id) const
{
    for (std::size_t i = 0; i < m_list.size(); ++i)
        if (m_list[i] && m_list[i]->id() == id)
            return static_cast<int>(i);
    return -1;
}

void Properties::removeAll(int id)
{
    m_list.erase(std::remove_if(m_list.begin(), m_list.end(), [id](const Property *p) { return p && p->id() == id; }),
                 m_list.end());
}

void Properties::sort()
{
    std::stable_sort(m_list.begin(), m_list.end(), sortProperties);
}

bool sortProperties(const Property *a, const Property *b)
{
    return a->id() < b->id();
}

}
