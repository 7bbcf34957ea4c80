/*
 * Starts an emulator process and connects a driver device to it, so a test can call the driver
 * through `device` and steer the register through control(). The process must start first, because
 * the TCP port number or terminal path comes from it. The port object is handed to the device as a
 * raw pointer and is not deleted here.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator_process.h"
#include "fiscal_printer/settings.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "p2x_register.h"
#include "transports/serial_port.h"
#include "transports/tcp_port.h"

namespace P2x {

// The protocol 2.x device opened over TCP on the register emulator's 2.x mode (127.0.0.1,
// a free port), with time-outs short enough for tests and generous for a loaded machine.
template <class D = Rvk10::FiscalPrinter::Orbek::OrbekFiscalPrinter>
struct OnEmulator {
    explicit OnEmulator(std::vector<std::string> arguments = {},
                        Rvk10::FiscalPrinter::Settings settings = Rvk10::FiscalPrinter::Settings(), bool overPty = false,
                        const std::function<void(Rvk10::FiscalPrinter::Orbek::Orbek25Timings &)> &adjust = {})
    {
        arguments.insert(arguments.begin(), {"--protocol", "2"});
        if (overPty)
            arguments.push_back("--pty");
        emulator = std::make_unique<EmulatorProcess>(arguments);
        Rvk10::Ports::AbstractPort *port = nullptr;
        if (overPty) {
            auto *serial = Rvk10::Ports::SerialPort::create();
            // Widens the path char by char, which is right only for ASCII names.
            serial->setFileName(std::wstring(emulator->pty().begin(), emulator->pty().end()));
            serial->setBaudRate(115200);
            port = serial;
        } else {
            auto *tcp = Rvk10::Ports::TcpPort::create(false, "p2x-test");
            tcp->setHost(L"127.0.0.1");
            tcp->setPort(emulator->port());
            tcp->setConnectionTimeout(3000);
            port = tcp;
        }
        auto timings = fastTimings();
        timings.frameByteMs = 2000;
        timings.defaultAnswerMs = 3000;
        timings.busyRepeatPauseMs = 5;
        timings.reportPollPauseMs = 5;
        timings.baudChangePauseMs = 1;
        timings.rebootPauseMs = 20;
        timings.rebootWaitMs = 10000;
        timings.rebootPollPauseMs = 20;
        timings.fnRetryPauseMs = 20;
        // Runs after the defaults so the caller's values win, and before the device is built from
        // them. An empty function is skipped.
        if (adjust)
            adjust(timings);
        device = std::make_unique<D>(nullptr, settings, port, timings);
        device->open();
    }
    ~OnEmulator()
    {
        // The device goes first, while the emulator at the other end of its port still runs.
        device.reset();
        emulator.reset();
    }
    // The emulator's answer to a control command without its "OK ".
    std::string control(const std::string &command)
    {
        const std::string answer = emulator->control(command);
        // "OK 5" gives "5" and a bare "OK" gives an empty string; another answer, say "ERR", comes
        // back as "!ERR".
        return answer.rfind("OK", 0) == 0 ? answer.substr(answer.size() > 2 ? 3 : 2) : "!" + answer;
    }

    std::unique_ptr<EmulatorProcess> emulator;
    std::unique_ptr<D> device;
};

}
