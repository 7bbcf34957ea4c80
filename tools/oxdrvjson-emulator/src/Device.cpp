#include "Device.h"

#include <algorithm>
#include <cstdio>

namespace emu {

namespace {
// Table 2 field 1 holds the passwords of the operators and the administrator.
bool touchesPasswords(const Bytes& body, size_t argsAt)
{
    return body.size() >= argsAt + 4 && body[argsAt] == 2 && body[argsAt + 3] == 1;
}
} // namespace

int Device::codeOf(const Bytes& body)
{
    uint16_t code = 0;
    size_t length = 0;
    return Register::splitCode(body, code, length) ? code : -1;
}

Device::Admission Device::admit(int connection, const Bytes& body)
{
    const int code = codeOf(body);
    if (m_rebooting) {
        m_log.note(connection, "rebooting: request ignored");
        return Admission::Ignore;
    }
    if (m_faults.muted()) {
        m_log.note(connection, "muted: request ignored");
        return Admission::Ignore;
    }
    if (m_faults.take(FaultPlan::Kind::DropRequest, code)) {
        m_log.note(connection, "fault: request dropped");
        return Admission::Ignore;
    }
    if (m_faults.take(FaultPlan::Kind::Nak, code)) {
        m_log.note(connection, "fault: request refused with NAK");
        return Admission::Nak;
    }
    if (m_faults.take(FaultPlan::Kind::Close, code)) {
        m_log.note(connection, "fault: connection closed");
        return Admission::Close;
    }
    return Admission::Proceed;
}

Device::Outcome Device::run(int connection, const Bytes& body)
{
    Outcome out;
    const int code = codeOf(body);
    FaultPlan::Fault fault;
    Register::Result r;
    bool executed = false;
    if (m_faults.take(FaultPlan::Kind::Busy, code)) {
        out.answer = Register::refusal(body, 0x50);
        m_log.note(connection, "fault: refused as busy");
    } else if (m_faults.take(FaultPlan::Kind::Error, code, &fault)) {
        out.answer = Register::refusal(body, fault.error);
        m_log.note(connection, "fault: refused with a forced error");
    } else {
        r = m_register.execute(body);
        executed = true;
        out.answer = r.answer;
        out.switchToPlain = r.switchToPlain && r.error == 0;
        if (r.rebooted) {
            m_log.note(connection, "fault: the register rebooted during the command");
            m_rebooting = true;
        }
    }
    if (code < 0 || !m_record.enabled())
        return out;
    uint16_t c = static_cast<uint16_t>(code);
    size_t codeLength = c > 0xFF ? 2 : 1;
    const bool password = m_register.carriesPassword(c);
    const size_t argsAt = codeLength + (password ? 4 : 0);
    Bytes args(body.size() > argsAt ? body.begin() + static_cast<std::ptrdiff_t>(argsAt) : body.end(), body.end());
    std::string pw = "none";
    if (password && !executed)
        pw = "-"; // refused by a fault before the password was looked at
    else if (password)
        pw = r.passwordRow > 0 ? std::to_string(r.passwordRow) : "bad";
    std::string argsHex = args.empty() ? "-" : toHex(args, false);
    if (c == 0x1E && touchesPasswords(body, argsAt) && args.size() > 4)
        argsHex = toHex(Bytes(args.begin(), args.begin() + 4), false) + "********";
    Bytes shownAnswer = out.answer;
    if (c == 0xF7 && shownAnswer.size() >= 25)
        for (size_t i = 17; i < 25; ++i)
            shownAnswer[i] = 0;
    if (c == 0x1F && touchesPasswords(body, argsAt))
        shownAnswer.resize(std::min<size_t>(shownAnswer.size(), 2));
    char head[32];
    std::snprintf(head, sizeof head, "c%d %0*X", connection, codeLength == 2 ? 4 : 2, c);
    std::string errByte = out.answer.size() > codeLength ? toHex(&out.answer[codeLength], 1) : "--";
    m_record.add(std::string(head) + " pw=" + pw + " err=" + errByte + " args=" + argsHex
                 + " answer=" + (shownAnswer.empty() ? "-" : toHex(shownAnswer, false)));
    return out;
}

Device::Emission Device::emission(const Bytes& body)
{
    Emission e;
    const int code = codeOf(body);
    FaultPlan::Fault f;
    e.drop = m_faults.take(FaultPlan::Kind::DropAnswer, code);
    e.closeAfter = m_faults.take(FaultPlan::Kind::CloseAfter, code);
    e.corrupt = m_faults.take(FaultPlan::Kind::Corrupt, code);
    e.staleId = m_faults.take(FaultPlan::Kind::StaleId, code);
    if (m_faults.take(FaultPlan::Kind::Delay, code, &f))
        e.delayMs = f.ms;
    if (m_faults.take(FaultPlan::Kind::Split, code, &f))
        e.splitMs = f.ms > 0 ? f.ms : 0;
    if (m_faults.take(FaultPlan::Kind::Noise, code, &f))
        e.noiseBytes = f.bytes;
    if (m_faults.take(FaultPlan::Kind::Truncate, code, &f))
        e.truncateBytes = f.bytes;
    return e;
}

FrameLog::Masks Device::masks(const Bytes& body, bool request, const Bytes& requestBody) const
{
    FrameLog::Masks m;
    const int code = codeOf(request ? body : requestBody);
    if (code < 0)
        return m;
    const size_t codeLength = code > 0xFF ? 2 : 1;
    const bool password = m_register.carriesPassword(static_cast<uint16_t>(code));
    const size_t argsAt = codeLength + (password ? 4 : 0);
    if (request) {
        if (password)
            m.emplace_back(codeLength, argsAt);
        if (code == 0x1E && touchesPasswords(body, argsAt))
            m.emplace_back(argsAt + 4, body.size());
    } else {
        if (code == 0xF7)
            m.emplace_back(17, 25);
        if (code == 0x1F && touchesPasswords(requestBody, argsAt))
            m.emplace_back(2, body.size());
    }
    return m;
}

} // namespace emu
