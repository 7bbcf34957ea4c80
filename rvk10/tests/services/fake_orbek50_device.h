// A protocol 5.0 device for the device services: each operation answers through a handler the
// test sets (an unset one fails with error 11) and every request is recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "librvk10_constants.h"
#include "services/orbek50_device.h"
#include "utils/array_property.h"
#include "utils/bool_property.h"
#include "utils/date_time_property.h"
#include "utils/double_property.h"
#include "utils/exception.h"
#include "utils/integer_property.h"
#include "utils/properties.h"
#include "utils/property.h"
#include "utils/string_property.h"

namespace ServicesTest {

using Rvk10::Utils::CmdBuf;
using Fields = Rvk10::FiscalPrinter::Orbek::IOrbek50Device::Fields;

inline CmdBuf bytes(const std::string &text)
{
    return CmdBuf::fromString(text);
}

inline CmdBuf hex(std::initializer_list<unsigned char> values)
{
    return CmdBuf(std::vector<unsigned char>(values));
}

// A parameter list that frees what it holds.
struct Params {
    Rvk10::Utils::Properties list;
    Params() = default;
    Params(const Params &) = delete;
    Params &operator=(const Params &) = delete;
    ~Params() { list.reset(); }
    Params &integer(int id, std::uint32_t value)
    {
        list.push_back(new Rvk10::Utils::IntegerProperty(id, value));
        return *this;
    }
    Params &real(int id, double value)
    {
        list.push_back(new Rvk10::Utils::DoubleProperty(id, value));
        return *this;
    }
    Params &boolean(int id, bool value)
    {
        list.push_back(new Rvk10::Utils::BoolProperty(id, value));
        return *this;
    }
    Params &text(int id, const std::wstring &value)
    {
        list.push_back(new Rvk10::Utils::StringProperty(id, value));
        return *this;
    }
    Params &array(int id, const CmdBuf &value)
    {
        list.push_back(new Rvk10::Utils::ArrayProperty(id, value));
        return *this;
    }
    Params &time(int id, std::int64_t value)
    {
        list.push_back(new Rvk10::Utils::DateTimeProperty(id, value));
        return *this;
    }
    const Rvk10::Utils::Property *get(int id) const { return list.get(id); }
    std::vector<int> ids() const
    {
        std::vector<int> result;
        for (const Rvk10::Utils::Property *property : list)
            result.push_back(property->id());
        return result;
    }
};

struct Request {
    int channel;  // 'F' fiscal, 'S' system, 'N' fiscal storage command, 'U' user script, 'R' raw
    int group;
    int command;
    Fields fields;
    // The flags of a channel query (fiscal channel).
    int flags = 0;
};

class FakeOrbek50Device : public Rvk10::FiscalPrinter::Orbek::IOrbek50Device {
public:
    using Handler = std::function<Fields(const Request &)>;

    std::map<int, CmdBuf> registration;
    std::wstring name, vatin, serial = L"00106107654321";
    unsigned flags = 0x02;
    int model = 76;
    std::int64_t clock = 1700000000;
    std::function<void(const Rvk10::Utils::Properties &, Rvk10::Utils::Properties &)> fnData;
    std::map<unsigned, bool> settings;
    Handler handler;
    int rawErrorCode = 0;
    std::vector<Request> requests;

    static Rvk10::Utils::Exception failure(int code) { return Rvk10::Utils::Exception(code, std::wstring()); }

    CmdBuf registrationParam(int tag) override
    {
        const auto found = registration.find(tag);
        if (found == registration.end())
            throw failure(LIBRVK_ERROR_NOT_SUPPORTED);
        return found->second;
    }
    std::wstring operatorName() override { return name; }
    std::wstring operatorVatin() override { return vatin; }
    unsigned stateFlags() override { return flags; }
    int deviceModel() override { return model; }
    std::int64_t dateTime() override { return clock; }
    std::wstring serialNumber() override { return serial; }
    void queryFNData(const Rvk10::Utils::Properties &input, Rvk10::Utils::Properties &output,
                     const Rvk10::Utils::Properties &) override
    {
        if (!fnData)
            throw failure(LIBRVK_ERROR_NOT_SUPPORTED);
        fnData(input, output);
    }
    void readSetting(unsigned number, Rvk10::Utils::Properties &output) override
    {
        requests.push_back({'T', 0, static_cast<int>(number), {}});
        const auto found = settings.find(number);
        if (found == settings.end())
            throw failure(LIBRVK_ERROR_NOT_SUPPORTED);
        output.push_back(new Rvk10::Utils::BoolProperty(LIBRVK_PARAM_SETTING_VALUE, found->second));
    }
    CmdBuf runFNCommand(unsigned char command, const CmdBuf &data, int) override
    {
        const Fields answer = answerOf({'N', 0, command, {data}});
        return answer.empty() ? CmdBuf() : answer[0];
    }
    Fields queryFiscal(char group, char command, const Fields &fields, int, bool, int flags) override
    {
        return answerOf({'F', group, command, fields, flags});
    }
    Fields querySystem(char group, char command, const Fields &fields, int, bool) override
    {
        return answerOf({'S', group, command, fields});
    }
    Fields runUserScript(const std::string &id, const CmdBuf &parameters, int timeout) override
    {
        return answerOf({'U', timeout, 0, {bytes(id), parameters}});
    }
    Fields runCommand(int subsystem, char group, char command, const Fields &fields, int &errorCode, int, bool,
                      bool) override
    {
        errorCode = rawErrorCode;
        return answerOf({'R', group, command + 256 * subsystem, fields});
    }

private:
    Fields answerOf(const Request &request)
    {
        requests.push_back(request);
        if (!handler)
            throw failure(LIBRVK_ERROR_NOT_SUPPORTED);
        return handler(request);
    }
};

}
