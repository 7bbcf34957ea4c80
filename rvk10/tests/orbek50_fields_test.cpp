/*
 * Checks that unsignedAt reads a field as a number exactly as a string stream would, and gives 0
 * for whatever is not a whole unsigned number. One table of fields is run against both a fixed
 * value and the stream version, so the two expectations also check one another. Indexes past the
 * end of the list are tried last.
 */
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "protocol50/orbek50_fields.h"

using Rvk10::FiscalPrinter::Orbek::Orbek50Fields;

namespace {

// How a field's number was read before: a stream over the field's text, refused with a sign,
// taken only when the stream read it whole.
unsigned streamReadField(const std::string &value)
{
    // Streams accept a minus sign for an unsigned number and wrap the value round, so signs are
    // refused beforehand.
    if (value.find_first_of("+-") != std::string::npos)
        return 0;
    std::istringstream stream(value);
    unsigned number = 0;
    stream >> number;
    // 4294967296 overflows and sets fail, while "12 " stops before the end of the text; both give
    // 0.
    return !stream.fail() && stream.eof() ? number : 0;
}

}

TEST(Orbek50Fields, AnUnsignedFieldReadsAsTheStreamReadIt)
{
    struct Case {
        // A std::string with an explicit length keeps the NUL byte in the cases that contain one.
        std::string field;
        unsigned expected;
    };
    const Case cases[] = {
        {"0", 0},
        {"7", 7},
        {"0042", 42},
        {"4294967295", 4294967295u},
        {"4294967296", 0},
        {"99999999999999999999", 0},
        {"", 0},
        {" ", 0},
        {"  12", 12},
        {"\t\n\v\f\r5", 5},
        {"12 ", 0},
        {"1 2", 0},
        {"+3", 0},
        {"-3", 0},
        {"3-", 0},
        {"0x1A", 0},
        {"1A", 0},
        {"1.5", 0},
        {std::string("1\0", 2), 0},
        {std::string("\0" "1", 2), 0},
        {"\xA0" "1", 0},
        {"1\xFF", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        // The 9 in front would show up if the wrong field were read.
        const std::vector<Rvk10::Utils::CmdBuf> fields{Orbek50Fields::text("9"), Orbek50Fields::text(c.field)};
        EXPECT_EQ(Orbek50Fields::unsignedAt(fields, 1), c.expected);
        EXPECT_EQ(Orbek50Fields::unsignedAt(fields, 1), streamReadField(c.field));
    }
    const std::vector<Rvk10::Utils::CmdBuf> one{Orbek50Fields::text("9")};
    EXPECT_EQ(Orbek50Fields::unsignedAt(one, 0), 9u);
    EXPECT_EQ(Orbek50Fields::unsignedAt(one, 1), 0u);
    EXPECT_EQ(Orbek50Fields::unsignedAt({}, 0), 0u);
}
