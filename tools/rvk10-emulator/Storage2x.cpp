/*
 * Keeps the tags of a document being formed and those of the registration, and answers storage
 * commands with one-byte codes. writeTag joins blocks into whole TLVs and files them in written or
 * userAttributes. When a registration document closes, registrationReport must run before
 * takeDocumentTags, which empties the lists it reads. openRegistration and registrationTag give
 * the registration back, as one stream or tag by tag.
 */
#include "Storage2x.h"

#include "JsonWriter.h"
#include "Tlv.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint8_t OK = 0x00;
constexpr uint8_t INCORRECT_DATA = 0x46;
constexpr uint8_t FN_NO_MORE_DATA = 0xDA;  // the storage holds no such data
constexpr size_t MAX_TAGS = 1000;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

} // namespace

Storage2x::Storage2x()
{
    // Five tags are there from the start, so the registration can be read before a report has been
    // made.
    registration = {{1018, text("7701234567  ")}, {1037, text("0000000001012345")}, {1048, text("VELMORA KITCHEN")},
                    {1062, Bytes{1}},             {1209, Bytes{2}}};
}

// Collects the blocks of one TLV, index counting from 0. Of three blocks, 0 and 1 return OK with
// nothing stored yet; 2 completes the tag, which is then checked and filed.
uint8_t Storage2x::writeTag(const Bytes& c)
{
    // E8 flags count index block
    if (c.size() < 5 || c[2] == 0 || c[3] >= c[2] || c.size() - 4 > BLOCK) return INCORRECT_DATA;
    const int count = c[2], index = c[3];
    if (index == 0) {
        // The tag number can be read only when the first block holds both its bytes, low byte
        // first: FA 03 is 1018. A refusal set by tag-error-2x is used up by one match.
        if (c.size() >= 6) {
            const uint16_t tag = static_cast<uint16_t>(c[4] | c[5] << 8);
            auto refused = refusedTags.find(tag);
            if (refused != refusedTags.end()) {
                const uint8_t code = refused->second;
                refusedTags.erase(refused);
                partial.clear();
                return code;
            }
        }
        partial.clear();
        partialFlags = c[1];
        partialBlocks = count;
    } else if (index != partialIndex + 1 || count != partialBlocks || partial.empty()) {
        // With partial empty, further blocks are refused until one with index 0 starts a tag
        // again.
        partial.clear();
        return INCORRECT_DATA;  // not the next block of the tag being written
    }
    partialIndex = index;
    partial.insert(partial.end(), c.begin() + 4, c.end());
    if (index + 1 < count) return OK;
    // the last block: the whole TLV is there
    if (partial.size() < 4) return INCORRECT_DATA;
    const uint16_t tag = static_cast<uint16_t>(partial[0] | partial[1] << 8);
    const size_t length = static_cast<size_t>(partial[2] | partial[3] << 8);
    // The length must match exactly: FA 03 02 00 needs two more bytes, six in all.
    if (partial.size() != 4 + length) {
        partial.clear();
        return INCORRECT_DATA;
    }
    // The flags are those of the first block; later blocks do not change them.
    Tag t{Bytes(partial.begin() + 4, partial.end()), partialFlags};
    partial.clear();
    // The limit covers both lists together. At the limit a tag already held can still be
    // rewritten.
    if (written.size() + userAttributes.size() >= MAX_TAGS && !written.count(tag) && !userAttributes.count(tag))
        return INCORRECT_DATA;  // a document holds so many tags at most
    // These tags do not enter order, so takeDocumentTags discards them without returning them.
    if (t.flags & 2) {
        userAttributes[tag] = t;
        return OK;
    }
    // A tag written twice keeps its first place and takes the new value.
    if (!written.count(tag)) order.push_back(tag);
    written[tag] = t;
    return OK;
}

std::vector<std::pair<uint16_t, Bytes>> Storage2x::takeDocumentTags()
{
    std::vector<std::pair<uint16_t, Bytes>> out;
    for (uint16_t tag : order) out.emplace_back(tag, written[tag].value);
    written.clear();
    order.clear();
    userAttributes.clear();
    return out;
}

// Tags missing from the document keep their earlier registration values.
void Storage2x::registrationReport()
{
    for (uint16_t tag : order) registration[tag] = written[tag].value;
    ++registrationNumber;
}

// The old stream is dropped before the checks, so a refused command leaves nothing of it to read.
uint8_t Storage2x::openRegistration(const Bytes& c)
{
    // A4 44 number FF FF
    registrationStream.clear();
    if (c.size() != 5 || c[3] != 0xFF || c[4] != 0xFF) return INCORRECT_DATA;
    if (c[2] != registrationNumber) return FN_NO_MORE_DATA;
    for (const auto& [tag, value] : registration) {
        const Bytes one = Tlv::encode(tag, value);
        registrationStream.insert(registrationStream.end(), one.begin(), one.end());
    }
    return OK;
}

uint8_t Storage2x::registrationTag(const Bytes& c, Bytes& out) const
{
    if (c.size() != 6) return INCORRECT_DATA;
    const uint16_t tag = static_cast<uint16_t>(c[4] | c[5] << 8);
    auto value = registration.find(tag);
    if (c[3] != registrationNumber || value == registration.end()) return FN_NO_MORE_DATA;
    const Bytes whole = Tlv::encode(tag, value->second);
    // Rounds up: a TLV of exactly BLOCK bytes is one block, one byte more makes two.
    const size_t blocks = (whole.size() + BLOCK - 1) / BLOCK;
    // Also keeps from inside whole for the copy below.
    if (c[2] >= blocks) return INCORRECT_DATA;
    const size_t from = c[2] * BLOCK;
    out = {static_cast<uint8_t>(blocks)};
    out.insert(out.end(), whole.begin() + static_cast<long>(from),
               whole.begin() + static_cast<long>(std::min(whole.size(), from + BLOCK)));
    return OK;
}

// Cuts up to BLOCK bytes off the front of stream. False on an empty stream, with out left
// unchanged.
bool Storage2x::nextBlock(Bytes& stream, Bytes& out)
{
    if (stream.empty()) return false;
    const size_t n = std::min(stream.size(), BLOCK);
    out.assign(stream.begin(), stream.begin() + static_cast<long>(n));
    stream.erase(stream.begin(), stream.begin() + static_cast<long>(n));
    return true;
}

std::string Storage2x::json() const
{
    JsonWriter j;
    auto tags = [&j](const std::map<uint16_t, Tag>& list) {
        j.beginObject();
        for (const auto& [tag, t] : list)
            j.key(std::to_string(tag)).beginObject().key("hex").value(toHex(t.value)).key("flags").value(t.flags).endObject();
        j.endObject();
    };
    j.beginObject().key("registrationNumber").value(registrationNumber).key("written");
    tags(written);
    j.key("user");
    tags(userAttributes);
    j.key("registration").beginObject();
    for (const auto& [tag, value] : registration) j.key(std::to_string(tag)).value(toHex(value));
    j.endObject();
    return j.endObject().text();
}

// Needs at least one word.
std::optional<std::string> Storage2x::control(const std::vector<std::string>& w)
{
    if (w[0] != "tag-error-2x") return std::nullopt;
    char* end = nullptr;
    // With a wrong word count end stays null; the size test comes first in the condition below, so
    // it is not dereferenced. Code 0 is refused because it equals OK.
    const long tag = w.size() == 3 ? std::strtol(w[1].c_str(), &end, 10) : -1;
    Bytes code;
    if (w.size() != 3 || w[1].empty() || *end || tag < 0 || tag > 65535 || !fromHex(w[2], code) || code.size() != 1 ||
        code[0] == 0)
        return std::string("ERR usage: tag-error-2x TAG CODE");
    refusedTags[static_cast<uint16_t>(tag)] = code[0];
    return std::string("OK");
}
