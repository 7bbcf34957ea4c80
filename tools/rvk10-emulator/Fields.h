// The field form of the register's commands and answers: each field ends with
// ';', and '~' goes before every '~' and ';' inside a field.
#pragma once

#include "Bytes.h"

#include <string>

namespace Fields {

// Splits the bytes after the two command bytes into fields. False when the
// bytes do not end with a field's ';' (a command cut short) or end inside an escape.
bool split(const Bytes& data, std::vector<Bytes>& fields);
// The answer data of fields, each escaped and ended by ';'.
Bytes join(const std::vector<Bytes>& fields);
Bytes join(const std::vector<std::string>& fields);

// A whole decimal number from low to high, or false.
bool number(const Bytes& field, long& value, long low, long high);

inline std::string text(const Bytes& field)
{
    return std::string(field.begin(), field.end());
}

inline Bytes bytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

} // namespace Fields
