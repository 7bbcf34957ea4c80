#include "Tables2x.h"

#include <sstream>
#include <stdexcept>

Tables2x::Tables2x()
{
    std::istringstream in(TABLES_2X);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream row(line);
        int t = 0, r = 0, f = 0;
        size_t length = 0;
        std::string rest;
        if (!(row >> t >> r >> f >> length)) throw std::runtime_error("tables-2x.txt: bad line: " + line);
        std::getline(row >> std::ws, rest);
        Bytes value;
        if (!rest.empty() && rest[0] == '"') {
            value.assign(rest.begin() + 1, rest.begin() + static_cast<long>(rest.rfind('"')));
            value.resize(length, ' ');
        } else if (rest != "-" && !fromHex(rest, value)) {
            throw std::runtime_error("tables-2x.txt: bad value: " + line);
        }
        if (value.size() > length) throw std::runtime_error("tables-2x.txt: value longer than the field: " + line);
        value.resize(length, 0);
        defaults[{t, r, f}] = value;
    }
    reset();
}

std::optional<Bytes> Tables2x::read(const Address& a) const
{
    auto it = fields.find(a);
    if (it == fields.end()) return std::nullopt;
    return it->second;
}

bool Tables2x::write(const Address& a, const Bytes& value)
{
    auto it = fields.find(a);
    if (it == fields.end() || value.size() > it->second.size()) return false;
    std::copy(value.begin(), value.end(), it->second.begin());
    return true;
}

uint8_t Tables2x::missing(const Address& a) const
{
    bool table = false, row = false;
    for (const auto& [address, value] : fields) {
        if (std::get<0>(address) != std::get<0>(a)) continue;
        table = true;
        if (std::get<1>(address) == std::get<1>(a)) row = true;
    }
    return !table ? 0x91 : !row ? 0x92 : 0x93;
}
