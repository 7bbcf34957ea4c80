#pragma once

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "p2x_bench.h"

namespace P2x {

// One query of the device against a scripted register: its integer inputs, the register's
// answers, the commands it must send (checked when given, or when it fails) and its outputs
// as outputsOf() writes them, or the error it ends with.
struct QueryCase {
    const char *name;
    std::vector<std::pair<int, std::uint32_t>> input;
    std::vector<std::pair<const char *, std::vector<const char *>>> answers;
    std::vector<Bytes> commands;
    std::wstring outputs;
    int error = 0;
};

// Runs a case through one query method of the device, e.g. &Device::queryFNData.
template <class Method>
void runQueryCase(const QueryCase &c, Method method)
{
    SCOPED_TRACE(c.name);
    DeviceBench bench;
    for (const auto &answer : c.answers)
        bench.on(answer.first, answer.second);
    Params params;
    for (const auto &input : c.input)
        params.integer(input.first, input.second);
    Outputs output;
    EXPECT_EQ(c.error, errorOf([&] { ((*bench.device).*method)(params.list, output, Rvk10::Utils::Properties()); }));
    if (!c.commands.empty() || c.error) {
        EXPECT_EQ(c.commands, bench.commands());
    }
    if (!c.error) {
        EXPECT_EQ(c.outputs, outputsOf(output));
    }
}

}
