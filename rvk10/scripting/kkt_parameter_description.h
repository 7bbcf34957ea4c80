#pragma once

#include <string>
#include <vector>

namespace Rvk10::Scripting {

// The driver's description of a templated device setting, in the form of the built-in
// setting tables: where it lives ("user:<address>"), its value kind and bits, its input kind,
// its limits and its choices. The choice list holds at most 31 values and ends with an entry
// at position -1.
struct KKTParameterDescription {
    struct Choice {
        int position = -1;
        unsigned value = 0;
        std::wstring text;
    };
    static constexpr std::size_t MaxChoices = 31;

    unsigned number = 0;
    std::wstring name;
    std::string access;
    int kind = 0;  // 1 int, 3 bit, 5 string, 6 date, 22 color
    int firstBit = 0;
    int lastBit = 0;
    std::string inputKind;
    unsigned min = 0;
    unsigned max = 0;
    unsigned char flags = 0;
    std::vector<Choice> choices;
};

}
