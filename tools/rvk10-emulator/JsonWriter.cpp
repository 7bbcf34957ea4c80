#include "JsonWriter.h"

#include <cstdio>

void JsonWriter::separate()
{
    if (!first) out.push_back(',');
    first = false;
}

JsonWriter& JsonWriter::beginObject()
{
    separate();
    out.push_back('{');
    first = true;
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    out.push_back('}');
    first = false;
    return *this;
}

JsonWriter& JsonWriter::beginArray()
{
    separate();
    out.push_back('[');
    first = true;
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    out.push_back(']');
    first = false;
    return *this;
}

JsonWriter& JsonWriter::key(const std::string& name)
{
    value(name);
    out.push_back(':');
    first = true;
    return *this;
}

JsonWriter& JsonWriter::value(const std::string& text)
{
    separate();
    out.push_back('"');
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
    return *this;
}

JsonWriter& JsonWriter::value(int64_t number)
{
    separate();
    out += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag)
{
    separate();
    out += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null()
{
    separate();
    out += "null";
    return *this;
}
