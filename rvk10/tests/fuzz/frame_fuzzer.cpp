// The protocol 5.0 framing layer fed raw register bytes: one input is everything the register
// sends; the frames read from it are taken as a query takes them (data frames, acknowledgements,
// the register's transport errors), and each payload is split into its answer fields and read as
// a fiscal-storage answer, as the device code reads them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "fuzz_support.h"
#include "protocol50/orbek50_fields.h"
#include "protocol50/orbek50_fn_answer.h"
#include "transports/orbek50_low_transport.h"
#include "transports/transport_exception.h"
#include "utils/exception.h"

namespace {

using Rvk10::FiscalPrinter::Orbek::Orbek50LowTransport;

void readAnswer(const std::vector<std::uint8_t> &payload)
{
    const std::vector<std::string> fields = Rvk10::FiscalPrinter::Orbek::Orbek50Fields::split(payload.data(), payload.size());
    std::vector<Rvk10::Utils::CmdBuf> buffers;
    for (const std::string &field : fields)
        buffers.push_back(Rvk10::FiscalPrinter::Orbek::Orbek50Fields::text(field));
    using Rvk10::FiscalPrinter::Orbek::Orbek50FnAnswer;
    for (std::size_t i = 0; i < buffers.size() && i < 8; ++i) {
        try {
            Orbek50FnAnswer::textNumber(buffers, i);
            Orbek50FnAnswer::textSigned(buffers, i);
            Orbek50FnAnswer::utf8(buffers, i);
            const Orbek50FnAnswer answer(buffers[i]);
            answer.dateTime(0);
            answer.money(5, 6);
            answer.text(1, 64);
        } catch (const Rvk10::Utils::Exception &) {
        }
    }
}

}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Orbek50LowTransport low(nullptr);
    low.setPort(new FuzzInputPort(data, size));
    low.open();
    low.deactivate(false);
    for (int frames = 0; frames < 64; ++frames) {
        std::vector<std::uint8_t> payload;
        bool isAck = false;
        int frameId = 0;
        int channel = 0;
        try {
            if (low.recv({0xC2, 0xC3, 0xC5, 0xC9}, payload, 100, isAck, frameId, channel, true) && !isAck)
                readAnswer(payload);
        } catch (const Rvk10::FiscalPrinter::TransportException &e) {
            // 9: the input is spent.
            if (e.errorCode() == 9)
                break;
        } catch (const std::exception &) {
            break;
        }
    }
    low.close();
    return 0;
}
