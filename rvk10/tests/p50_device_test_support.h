#pragma once

#include <gtest/gtest.h>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "emulator_link.h"
#include "utils/bool_property.h"
#include "utils/double_property.h"
#include "utils/integer_property.h"
#include "utils/property.h"
#include "utils/properties.h"
#include "utils/string_property.h"
#include "utils/exception.h"

// The driver error a call ends with, or 0.
inline int errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Rvk10::Utils::Exception &error) {
        return error.code();
    }
    return 0;
}

// Answer rows put in front of the emulator's table.
inline void putRows(EmulatorDevice &link, std::initializer_list<const char *> rows)
{
    for (const char *row : rows)
        ASSERT_EQ(link.emulator().control(std::string("answer ") + row), "OK") << row;
}

// Parameter lists that free what they hold.
struct Parameters {
    Rvk10::Utils::Properties list;
    ~Parameters() { list.reset(); }
    Parameters &integer(int id, std::uint32_t value)
    {
        list.push_back(new Rvk10::Utils::IntegerProperty(id, value));
        return *this;
    }
    Parameters &real(int id, double value)
    {
        list.push_back(new Rvk10::Utils::DoubleProperty(id, value));
        return *this;
    }
    Parameters &text(int id, const std::wstring &value)
    {
        list.push_back(new Rvk10::Utils::StringProperty(id, value));
        return *this;
    }
    Parameters &flag(int id, bool value)
    {
        list.push_back(new Rvk10::Utils::BoolProperty(id, value));
        return *this;
    }
};

// A parameter's value as text: numbers in decimal, bytes in hexadecimal, times as seconds.
inline std::wstring shown(const Rvk10::Utils::Property &property)
{
    using Rvk10::Utils::Property;
    switch (property.type()) {
    case Property::Double: {
        wchar_t text[64];
        std::swprintf(text, 64, L"%.15g", property.asDouble());
        return text;
    }
    case Property::Bool:
        return property.asBool() ? L"true" : L"false";
    case Property::DateTime:
        return std::to_wstring(property.asTime_t());
    case Property::ByteArray: {
        std::wstring text;
        for (unsigned char byte : property.asArray().buffer()) {
            wchar_t hex[4];
            std::swprintf(hex, 4, L"%02X", byte);
            text += hex;
        }
        return text;
    }
    case Property::String:
        return property.asString();
    default:
        return std::to_wstring(property.asInteger());
    }
}

// One query of a device method: the answer rows put in front for it, the integer inputs, the
// driver error it ends with and the outputs (id, shown value) in order.
struct P50QueryCase {
    const char *name;
    std::vector<std::string> rows;
    std::vector<std::pair<int, unsigned>> input;
    int error;
    std::vector<std::pair<int, std::wstring>> outputs;
};

using P50QueryMethod = void (Rvk10::FiscalPrinter::Orbek::Orbek50FiscalPrinter::*)(
    const Rvk10::Utils::Properties &, Rvk10::Utils::Properties &, const Rvk10::Utils::Properties &);

// Runs the cases in order on one emulator (rows put in front stay for the cases after).
inline void runQueryCases(P50QueryMethod method, const std::vector<P50QueryCase> &cases,
                          const std::vector<std::string> &emulatorArguments = {})
{
    EmulatorDevice link(EmulatorDevice::Tcp, emulatorArguments);
    auto &device = link.device();
    for (const P50QueryCase &c : cases) {
        // Each case's rows change the register behind the driver's back, as only a registration
        // or another storage would: nothing the driver kept from an earlier case holds.
        device.forgetRegistrationData();
        for (const std::string &row : c.rows) {
            const bool control = row.rfind("control ", 0) == 0;
            ASSERT_EQ(link.emulator().control(control ? row.substr(8) : "answer " + row).substr(0, 2), "OK")
                << c.name << ": " << row;
        }
        Parameters input;
        for (const auto &parameter : c.input)
            input.integer(parameter.first, parameter.second);
        Rvk10::Utils::Properties output;
        EXPECT_EQ(errorOf([&] { (device.*method)(input.list, output, Rvk10::Utils::Properties()); }), c.error)
            << c.name;
        std::vector<std::pair<int, std::wstring>> outputs;
        for (const Rvk10::Utils::Property *property : output)
            outputs.emplace_back(property->id(), shown(*property));
        EXPECT_EQ(outputs, c.outputs) << c.name;
        output.reset();
    }
}
