#include "Pictures2x.h"

#include "JsonWriter.h"

uint8_t Pictures2x::addLine(const Bytes& line)
{
    if (line.empty() || (open.width && line.size() != open.width)) return 0x46;  // incorrect data
    if (line.size() > freeBytes()) return 0x6E;                                  // no memory
    open.width = line.size();
    open.lines.insert(open.lines.end(), line.begin(), line.end());
    return 0x00;
}

std::optional<int> Pictures2x::close()
{
    if (!pictureOpen()) return std::nullopt;
    stored.push_back(std::move(open));
    open = Picture{};
    reading = nullptr;  // the vector may have moved
    return static_cast<int>(stored.size());
}

const Pictures2x::Picture* Pictures2x::find(int n) const
{
    return n >= 1 && static_cast<size_t>(n) <= stored.size() ? &stored[static_cast<size_t>(n - 1)] : nullptr;
}

const Pictures2x::Picture* Pictures2x::select(int n)
{
    reading = find(n);
    readLine = 0;
    return reading;
}

std::optional<Bytes> Pictures2x::nextLine()
{
    if (!reading || readLine >= reading->height()) return std::nullopt;
    const auto begin = reading->lines.begin() + static_cast<long>(readLine++ * reading->width);
    return Bytes(begin, begin + static_cast<long>(reading->width));
}

void Pictures2x::clear()
{
    stored.clear();
    open = Picture{};
    reading = nullptr;
}

size_t Pictures2x::freeBytes() const
{
    size_t used = open.lines.size();
    for (const Picture& p : stored) used += p.lines.size();
    return CAPACITY - used;
}

std::string Pictures2x::json() const
{
    JsonWriter j;
    j.beginArray();
    for (const Picture& p : stored)
        j.beginObject().key("width").value(static_cast<int64_t>(p.width * 8)).key("height").value(static_cast<int64_t>(p.height())).endObject();
    return j.endArray().text();
}
