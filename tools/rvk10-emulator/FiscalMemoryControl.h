// The control port's answers about the fiscal memory: "documents" (its lines,
// then the closing "OK": the one answer of many lines) and "fault reboot ...".
#pragma once

#include "FiscalMemory.h"

#include <string>
#include <vector>

inline std::string listing(const FiscalMemory& memory)
{
    std::string out;
    for (const std::string& line : memory.lines()) out += line + "\n";
    return out + "OK";
}

// words: "fault", "reboot", then the fault's arguments.
inline std::string arm(FiscalMemory& memory, const std::vector<std::string>& words)
{
    const auto refused = memory.arm(std::vector<std::string>(words.begin() + 2, words.end()));
    return refused ? "ERR " + *refused : std::string("OK");
}
