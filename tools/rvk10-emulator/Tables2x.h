// The settings tables of the protocol 2.x register: fields addressed by table,
// row and field, each of a fixed length (tables-2x.txt, compiled in).
#pragma once

#include "Bytes.h"

#include <map>
#include <optional>
#include <string>
#include <tuple>

extern const char* const TABLES_2X;

class Tables2x {
public:
    using Address = std::tuple<int, int, int>;  // table, row, field

    Tables2x();
    // Every field back to its value after a settings reset.
    void reset() { fields = defaults; }
    // The field's bytes; nothing when there is no such field.
    std::optional<Bytes> read(const Address& a) const;
    // The bytes written over the field's beginning; false when there is no such
    // field or the bytes are longer than it.
    bool write(const Address& a, const Bytes& value);
    // The register error code for an address that is not a field: no such table,
    // row or field.
    uint8_t missing(const Address& a) const;

private:
    std::map<Address, Bytes> defaults;
    std::map<Address, Bytes> fields;
};
