#pragma once

#include <functional>

#include <memory>
#include <string>

#include "emulator_process.h"
#include "fiscal_printer/settings.h"
#include "protocol50/orbek50_fiscal_printer.h"
#include "transports/orbek50_timings.h"

// Link time-outs short enough for tests that make the register drop, delay or damage frames,
// and long enough for a loaded machine to answer in time.
inline Rvk10::FiscalPrinter::Orbek::Orbek50Timings testTimings()
{
    Rvk10::FiscalPrinter::Orbek::Orbek50Timings timings;
    timings.probeMs = 400;
    timings.frameByteMs = 2000;
    timings.ackMs = 400;
    timings.statusMs = 400;
    timings.repeatAnswerMs = 600;
    timings.stillExecutingMs = 300;
    timings.defaultAnswerMs = 2000;
    timings.overflowPauseMs = 10;
    timings.busyPauseMs = 10;
    timings.serviceResendPauseMs = 10;
    timings.reconnectPauseMs = 20;
    timings.reconnectAttempts = 2;
    timings.rawReconnectPauseMs = 20;
    timings.statusReopenMs = 20;
    timings.identifyPauseMs = 10;
    timings.initRestartMs = 10;
    timings.initReconnectMs = 10000;
    return timings;
}

// testTimings with the firmware update's restarts, retries and reconnection short: for the
// tests that flash the emulator.
inline Rvk10::FiscalPrinter::Orbek::Orbek50Timings updateTestTimings()
{
    Rvk10::FiscalPrinter::Orbek::Orbek50Timings timings = testTimings();
    timings.updateRestartMs = 10;
    timings.updateRetryMs = 20;
    timings.updateReconnectMs = 1000;
    timings.firmwareRestartMs = 10;
    timings.firmwareRetryMs = 20;
    return timings;
}

// The protocol 5.0 device implementation initialised on a register emulator, over TCP or over
// the emulator's pseudo terminal.
class EmulatorDevice {
public:
    enum Link { Tcp, Serial };

    explicit EmulatorDevice(Link link = Tcp, const std::vector<std::string> &emulatorArguments = {},
                            const Rvk10::FiscalPrinter::Orbek::Orbek50Timings &timings = testTimings(),
                            std::function<void(Rvk10::FiscalPrinter::Settings &)> adjustSettings = {});
    ~EmulatorDevice();

    EmulatorProcess &emulator() { return *m_emulator; }
    Rvk10::FiscalPrinter::Orbek::Orbek50FiscalPrinter &device() { return *m_device; }
    const Rvk10::FiscalPrinter::Settings &settings() const { return m_settings; }
    // Starts a new emulator (the old one is gone) and opens the device on it again.
    void restart();

private:
    void open();

    Link m_link;
    std::vector<std::string> m_arguments;
    // Changes to the driver settings the device is made with (tests of settings-driven paths).
    std::function<void(Rvk10::FiscalPrinter::Settings &)> m_adjustSettings;
    std::unique_ptr<EmulatorProcess> m_emulator;
    Rvk10::FiscalPrinter::Settings m_settings;
    std::unique_ptr<Rvk10::FiscalPrinter::Orbek::Orbek50FiscalPrinter> m_device;
};
