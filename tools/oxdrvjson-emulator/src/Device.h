#pragma once

#include "Bytes.h"
#include "CommandRecord.h"
#include "FaultPlan.h"
#include "FrameLog.h"
#include "Register.h"

namespace emu {

// What the framings see of the register: whether a request is let in (faults),
// running it (forced refusals, the register, the command record), how its answer
// goes out (faults), and which bytes of a body the logs must hide.
class Device {
public:
    enum class Admission { Proceed, Ignore, Nak, Close };
    struct Outcome {
        Bytes answer;
        bool switchToPlain = false;
    };
    struct Emission {
        bool drop = false, corrupt = false, staleId = false;
        bool closeAfter = false; // the link goes down after the command ran, before the answer
        int delayMs = 0, splitMs = 0, noiseBytes = 0, truncateBytes = 0;
    };

    Device(Register& reg, FaultPlan& faults, CommandRecord& record, FrameLog& log)
        : m_register(reg), m_faults(faults), m_record(record), m_log(log) {}

    Admission admit(int connection, const Bytes& body);
    Outcome run(int connection, const Bytes& body);
    Emission emission(const Bytes& body);
    // Byte ranges of a request or answer body that hold passwords.
    FrameLog::Masks masks(const Bytes& body, bool request, const Bytes& requestBody) const;
    FrameLog& log() { return m_log; }
    bool muted() const { return m_faults.muted(); }
    // The register's power went during a command: until the emulator has
    // dropped the links (takeReboot), every request is ignored.
    bool takeReboot()
    {
        const bool was = m_rebooting;
        m_rebooting = false;
        return was;
    }

private:
    static int codeOf(const Bytes& body);
    Register& m_register;
    FaultPlan& m_faults;
    CommandRecord& m_record;
    FrameLog& m_log;
    bool m_rebooting = false;
};

} // namespace emu
