// Small service operations of the protocol 5.0 device: the beeper, power off, removal of the
// Bluetooth pairings, and the synchronisation of the device clock with the host clock.
#include "protocol50/orbek50_fiscal_printer.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "utils/encodings.h"
#include "utils/logger.h"
#include "utils/property.h"
#include "utils/string_utils.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

const char *const SERVICE_TAG = "FiscalPrinter";

std::wstring loggedTime(std::int64_t time)
{
    return Utils::Encodings::to_wchar(Utils::TimeUtils::timeToString(time), Utils::Encodings::UTF8);
}

// Logs a refusal and throws it with the same reason. It does not return, so the checks in
// doSyncTime need no exit of their own after calling it.
[[noreturn]] void syncTimeFailure(const wchar_t *reason)
{
    Logger::instance()->info(SERVICE_TAG, L"Ошибка синхронизации времени. %ls", reason);
    throw Utils::Exception(LIBRVK_ERROR_SYNC_TIME,
                           Utils::StringUtils::format(L"%ls (%ls)", L"Ошибка синхронизации времени", reason));
}

}

// Waits out the length of the sound after starting it, so beeps requested one after another do not
// overlap. The calling thread is blocked for that long.
void Orbek50FiscalPrinter::doBeep(int frequency, int duration)
{
    queryFiscal('q', '3', {Orbek50Fields::decimal(frequency), Orbek50Fields::decimal(duration)});
    Utils::TimeUtils::msleep(duration);
}

void Orbek50FiscalPrinter::beep(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const Utils::Property *frequency = optionalInput(input, LIBRVK_PARAM_FREQUENCY);
    const Utils::Property *duration = optionalInput(input, LIBRVK_PARAM_DURATION);
    // Each parameter falls back on its own: giving only a duration still plays 440 Hz, giving only
    // a frequency still lasts 100 ms.
    doBeep(frequency ? static_cast<int>(frequency->asInteger()) : 440,
           duration ? static_cast<int>(duration->asInteger()) : 100);
}

void Orbek50FiscalPrinter::poweroff(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    querySystem('+', '"', {Orbek50Fields::text("0")});
}

// Starts the removal with one command, then polls with another until the device reports that it is
// done or the time limit passes.
void Orbek50FiscalPrinter::removeBTPairedDevices(const Utils::Properties &, Utils::Properties &,
                                                 const Utils::Properties &)
{
    querySystem('-', '1');
    // The register answers an odd number while it is still at work: it is asked again after a
    // pause, for as long as it may take.
    const std::uint64_t start = Utils::TimeUtils::tickCount();
    for (;;) {
        const Fields answer = querySystem('-', '0');
        // An answer without fields counts as 0, which is even and so ends the waiting.
        const std::string count = answer.empty() ? std::string("0") : Orbek50Fields::string(answer[0]);
        // Parity is the signal, not the size: 5 means still working, 4 means finished.
        if (std::strtoull(count.c_str(), nullptr, 10) % 2 == 0)
            return;
        // The limit is tested after an answer, so the device is asked at least once however small
        // the limit is, and once more after the last pause.
        if (Utils::TimeUtils::tickCount() - start >= static_cast<std::uint64_t>(m_timings.pairingsWaitMs))
            break;
        m_low->pause(m_timings.pairingsPollPauseMs);
    }
    throw Utils::Exception(LIBRVK_ERROR_INCORRECT_DATA,
                           Utils::StringUtils::format(L"ККТ не завершила удаление сопряженных устройств за %d с",
                                                      m_timings.pairingsWaitMs / 1000));
}

// Sets the device clock from the host clock after two checks: the host time must not precede the
// last fiscal operation, and the clocks must not differ by more than the configured threshold.
// Failing to read either device time does not stop the synchronisation by itself.
void Orbek50FiscalPrinter::doSyncTime()
{
    // Zero means unknown, and with it the comparison with the host time below lets an ordinary
    // clock value through.
    std::int64_t lastOperation = 0;
    try {
        const Status status = doGetStatusBytes();
        // The question is asked only when bits 0x60 of the state flags and bit 0x100 of the fatal
        // flags are clear; otherwise the time stays 0.
        if (!(status.stateFlags & 0x60) && !(status.fatalFlags & 0x100)) {
            const Fields answer = queryFiscal('1', '2');
            lastOperation =
                convertDateTimeToUnix(answer.empty() ? std::string() : Orbek50Fields::string(answer[0]), false);
            Logger::instance()->info(SERVICE_TAG, L"Время последней фискальной операции: %ls",
                                     loggedTime(lastOperation).c_str());
        }
    } catch (const Utils::Exception &) {
        lastOperation = 0;
    }
    std::int64_t deviceTime = 0;
    try {
        const Fields answer = queryFiscal('A', '1');
        deviceTime = convertDateTimeToUnix(answer.empty() ? std::string() : Orbek50Fields::string(answer[0]), false);
        Logger::instance()->info(SERVICE_TAG, L"Время ККТ: %ls", loggedTime(deviceTime).c_str());
    } catch (const Utils::Exception &) {
        // A failed read leaves 0, and the threshold check then compares the host time with that.
        deviceTime = 0;
    }
    const std::int64_t hostTime = Utils::TimeUtils::currentTime();
    Logger::instance()->info(SERVICE_TAG, L"Время ПК: %ls", loggedTime(hostTime).c_str());
    // Equal times are accepted; only a host clock behind the last operation is refused. This comes
    // before the threshold check, so its reason wins when both would fail.
    if (hostTime < lastOperation)
        syncTimeFailure(L"Устанавливаемое время меньше времени последней фискальной операции");
    const int threshold = settings().AutoTimeSyncTime;
    Logger::instance()->info(SERVICE_TAG, L"Заданный порог расхождения времени между временем ПК и ККТ в минутах: %d",
                             threshold);
    if (!Utils::TimeUtils::checkDiv(deviceTime, hostTime, threshold))
        syncTimeFailure(L"Расхождение между временем ПК и временем ККТ больше установленного порога");
    // The time that passed the checks is the one sent; the clock is not read again.
    const std::tm broken = Utils::TimeUtils::timeToTm(hostTime);
    char text[32];
    // Two digits each for day, month, year, hours, minutes and seconds: day 5, month 3, year 24 at
    // 14:07:09 becomes 050324140709.
    std::strftime(text, sizeof text, "%d%m%y%H%M%S", &broken);
    try {
        queryFiscal('A', '2', {Orbek50Fields::text(text)});
    } catch (const Utils::Exception &error) {
        Logger::instance()->info(SERVICE_TAG, L"Ошибка синхронизации времени");
        // This device code gets a readable reason, that the shift is open. Other codes are shown
        // in hexadecimal, 0xABC as 0ABCh. In both cases the device code is kept as the extended
        // code of the new exception.
        if (error.extendedCode() == 0x6137)
            throw Utils::Exception(LIBRVK_ERROR_SYNC_TIME, error.extendedCode(),
                                   Utils::StringUtils::format(L"%ls (%ls)", L"Ошибка синхронизации времени",
                                                              L"Смена открыта, операция невозможна"));
        throw Utils::Exception(LIBRVK_ERROR_SYNC_TIME, error.extendedCode(),
                               Utils::StringUtils::format(L"%ls (%04Xh)", L"Ошибка синхронизации времени",
                                                          error.extendedCode()));
    }
    Logger::instance()->info(SERVICE_TAG, L"Синхронизация времени выполнена");
}

}
