#pragma once

#include <set>
#include <string>

namespace Rvk10::Utils::StringUtils {

// A class of characters: the distinct characters of the string it was built from.
template<typename Char>
class SymbolSet {
public:
    explicit SymbolSet(const std::basic_string<Char> &symbols) : m_symbols(symbols.begin(), symbols.end()) {}
    virtual ~SymbolSet() = default;

    bool contains(Char c) const { return m_symbols.count(c) != 0; }

private:
    std::set<Char> m_symbols;
};

}
