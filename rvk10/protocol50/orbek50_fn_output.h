#pragma once

#include <cstdint>
#include <string>

#include "utils/bool_property.h"
#include "utils/date_time_property.h"
#include "utils/integer_property.h"
#include "utils/properties.h"
#include "utils/string_property.h"

namespace Rvk10::FiscalPrinter::Orbek {

// The output set of a fiscal storage query: each value appended as a new typed parameter.
class Orbek50FnOutput {
public:
    explicit Orbek50FnOutput(Utils::Properties &output) : m_output(output) {}

    void integer(int id, std::uint32_t value) { m_output.push_back(new Utils::IntegerProperty(id, value)); }
    void flag(int id, bool value) { m_output.push_back(new Utils::BoolProperty(id, value)); }
    void text(int id, const std::wstring &value) { m_output.push_back(new Utils::StringProperty(id, value)); }
    void dateTime(int id, std::int64_t value) { m_output.push_back(new Utils::DateTimeProperty(id, value)); }
    void add(Utils::Property *property) { m_output.push_back(property); }
    bool has(int id) const { return m_output.getLast(id) != nullptr; }

private:
    Utils::Properties &m_output;
};

}
