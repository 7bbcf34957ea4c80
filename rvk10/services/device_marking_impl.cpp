#include "services/device_marking_impl.h"

#include <chrono>
#include <string>
#include <thread>

#include "transports/orbek50_app_transport.h"
#include "transports/orbek50_errors.h"
#include "utils/exception.h"

namespace Rvk10::FiscalPrinter::Orbek {

using Utils::CmdBuf;

namespace {

constexpr char MarkingGroup = 0x55;

CmdBuf decimalField(std::uint32_t value)
{
    return CmdBuf::fromString(std::to_string(value));
}

// An unsigned decimal answer field (0 when it holds no number).
std::uint32_t markingNumber(const CmdBuf &field)
{
    std::uint32_t value = 0;
    for (unsigned char c : field) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isOne(const CmdBuf &field)
{
    return field.size() == 1 && field[0] == '1';
}

}

bool registrationFlag(IOrbek50Device *printer, int tag)
{
    const CmdBuf value = printer->registrationParam(tag);
    return !value.empty() && (value[0] == 1 || value[0] == '1');
}

IOrbek50Device::Fields DeviceMarkingImpl::query(char command, const IOrbek50Device::Fields &fields, int timeout,
                                                 int flags)
{
    return m_printer->queryFiscal(MarkingGroup, command, fields, timeout, false, flags);
}

bool DeviceMarkingImpl::isOfflineMode()
{
    return registrationFlag(m_printer, 1002);
}

void DeviceMarkingImpl::beginValidation(std::uint32_t, const CmdBuf &code, bool waitForResult, bool notSendToServer,
                                        std::uint32_t, std::uint32_t, const std::vector<Utils::TLV> &tlvs,
                                        std::uint32_t &validationResult, std::uint32_t &offlineError, int timeoutMs,
                                        bool notFormRequest)
{
    m_savedAnswer.clear();
    const std::uint32_t mode = (waitForResult ? 0u : 1u) | (notSendToServer ? 4u : 0u) | (notFormRequest ? 8u : 0u);
    IOrbek50Device::Fields fields{decimalField(mode), code, Utils::TLV::fromTLVs(tlvs)};
    if (timeoutMs < 1) {
        const IOrbek50Device::Fields answer = query(0x40, fields);
        if (!answer.empty())
            validationResult = markingNumber(answer[0]);
        if (answer.size() > 1)
            offlineError = markingNumber(answer[1]);
        return;
    }
    fields.push_back(decimalField(static_cast<std::uint32_t>(timeoutMs)));
    // The register answers once the server did or its time ran out.
    const IOrbek50Device::Fields answer = query(0x45, fields, timeoutMs + 5000);
    if (!answer.empty())
        offlineError = markingNumber(answer[0]);
    m_savedAnswer = answer;
    m_savedAnswer.insert(m_savedAnswer.begin(), CmdBuf::fromString(std::string("1")));
}

void DeviceMarkingImpl::getValidationStatus(bool &ready, bool &requestSent, std::uint32_t &onlineError,
                                            std::uint32_t &onlineResult, std::vector<Utils::TLV> &tlvs)
{
    // The status is polled: a register that keeps saying it is still executing the query
    // ends it within the query's answer time, not the grace of a long command.
    const IOrbek50Device::Fields fields =
        m_savedAnswer.empty() ? query(0x41, {}, -1, Orbek50AppTransport::QUERY_SHORT)
                              : m_savedAnswer;
    ready = !fields.empty() && isOne(fields[0]);
    if (!ready)
        return;
    if (fields.size() > 1)
        onlineError = markingNumber(fields[1]);
    if (fields.size() > 2)
        onlineResult = markingNumber(fields[2]);
    if (fields.size() > 3)
        tlvs = Utils::TLV::decode(fields[3]);
    if (fields.size() > 4)
        requestSent = isOne(fields[4]);
    else
        requestSent = onlineError == 0;
}

void DeviceMarkingImpl::accept(std::uint32_t &onlineResult)
{
    const IOrbek50Device::Fields answer = query(0x42, {CmdBuf::fromString(std::string("1"))});
    if (!answer.empty())
        onlineResult = markingNumber(answer[0]);
}

void DeviceMarkingImpl::decline()
{
    query(0x42, {CmdBuf::fromString(std::string("0"))});
}

void DeviceMarkingImpl::clearValidationResult()
{
    query(0x43, {});
}

void DeviceMarkingImpl::cancelValidation()
{
    query(0x44, {});
}

void DeviceMarkingImpl::pingMarkingServer()
{
    if (m_tunnelNeedsVersionCheck && m_tunnelNeedsVersionCheck())
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    query(0x50, {});
}

void DeviceMarkingImpl::getMarkingServerStatus(bool &ready, std::uint32_t &errorCode, std::uint32_t &responseTimeMs)
{
    const IOrbek50Device::Fields answer = query(0x51, {});
    ready = !answer.empty() && isOne(answer[0]);
    errorCode = answer.size() > 1 ? markingNumber(answer[1]) : 0;
    responseTimeMs = answer.size() > 2 ? markingNumber(answer[2]) : 0;
    if (errorCode != 0) {
        try {
            convertAndThrowError_50(static_cast<int>(errorCode));
        } catch (const Utils::Exception &e) {
            errorCode = static_cast<std::uint32_t>(e.code());
        }
    }
}

}
