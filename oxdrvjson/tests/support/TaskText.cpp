/*
 * Encodes bytes for JSON tasks and reduces answers and state listings to the parts a test
 * compares.
 */
#include "support/TaskText.h"

#include <regex>

namespace oxtest {

std::string base64(const std::string& bytes)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Adding to i rather than subtracting from the size avoids unsigned wrap-around for inputs
    // under two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int k = 3; k >= 0; --k)
            out.push_back(alphabet[(v >> (6 * k)) & 63]);
    }
    // One or two bytes remain, and padding fills the group to four characters: "M" gives "TQ=="
    // and "Ma" gives "TWE=".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out.push_back(alphabet[(v >> 18) & 63]);
        out.push_back(alphabet[(v >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::string withoutTimes(const std::string& answer)
{
    // The quotes are part of the match, so a time inside a longer string, or one with fractions of
    // a second, stays as it is.
    static const std::regex time("\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\"");
    return std::regex_replace(answer, time, "\"<time>\"");
}

std::vector<std::string> stateLines(const std::vector<std::string>& state, const std::string& key)
{
    std::vector<std::string> out;
    // rfind from position 0 can match only at the start of the line; with the key "event=", the
    // line "event=3" gives "3".
    for (const auto& line : state)
        if (line.rfind(key, 0) == 0)
            out.push_back(line.substr(key.size()));
    return out;
}

} // namespace oxtest
