#include "orbek25/orbek25_fiscal_printer.h"

#include "fiscal_printer/transport_exceptions.h"
#include "librvk10_constants.h"
#include "orbek25/need_block_repeat_exception.h"
#include "orbek25/orbek25_errors.h"
#include "orbek25/orbek25_transport_30.h"
#include "transports/abstract_port.h"
#include "transports/transport_exception.h"
#include "utils/exception.h"
#include "utils/mutex.h"
#include "utils/os_utils.h"
#include "utils/string_conversions.h"
#include "utils/string_utils.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

using Utils::CmdBuf;
using Utils::Exception;

namespace {

constexpr unsigned char FN_COMMAND = 0xA4;
constexpr int MODE_BLOCKED_RTC_A = 0x57;
constexpr int MODE_BLOCKED_RTC_B = 0x67;
constexpr int MODE_BLOCKED_HARD = 0xF7;

// A password setting: 0…99999999, or -1 when the text is not such a number.
long long parsePassword(const std::wstring &text)
{
    bool ok = false;
    const int value = Utils::StringUtils::fromWString<int>(text, &ok);
    if (!ok || static_cast<unsigned>(value) > 99999999u)
        return -1;
    return value;
}

bool isFNError(int code)
{
    return (code >= 211 && code <= 219) || (code >= 231 && code <= 236) || code == 239 || code == 240 || code == 241;
}

Exception error(int code)
{
    return Exception(code, std::wstring());
}

}

OrbekFiscalPrinter::OrbekFiscalPrinter(void *handle, const Settings &settings)
    : OrbekFiscalPrinter(handle, settings, nullptr)
{
}

OrbekFiscalPrinter::OrbekFiscalPrinter(void *handle, const Settings &settings, Ports::AbstractPort *port,
                                       const Orbek25Timings &timings)
    : StubFiscalPrinter(handle, settings),
      m_timings(timings),
      m_transport(std::make_unique<OrbekTransport30>(settings, timings)),
      m_exchangeLock(Utils::Threading::Mutex::create()),
      m_configuredModel(settings.Model)
{
    if (port)
        m_transport->setPort(port);
    if (!settings.AccessPassword.empty()) {
        const long long access = parsePassword(settings.AccessPassword);
        if (access < 0)
            throw Exception(LIBRVK_ERROR_INVALID_SETTINGS, L"Некорректный пароль доступа");
        m_transport->setAccessPassword(std::to_string(access));
    } else {
        m_transport->setAccessPassword("0");
    }
    if (!settings.UserPassword.empty()) {
        const long long user = parsePassword(settings.UserPassword);
        if (user < 0)
            throw Exception(LIBRVK_ERROR_INVALID_SETTINGS, L"Некорректный пароль пользователя");
        m_userPassword = static_cast<int>(user);
    }
    // The device's firmware updater, not started: its owner starts it when it is wanted.
    m_updater = std::make_unique<Updater::UpdaterWorker>(this);
    m_updaterLink = std::make_unique<Updater::UpdaterWorkerLink>(*m_updater);
    m_updaterWorker = m_updaterLink.get();
}

void OrbekFiscalPrinter::open()
{
    m_transport->open();
}

void OrbekFiscalPrinter::close()
{
    if (m_updater)
        m_updater->stop();
    m_transport->close();
}

bool OrbekFiscalPrinter::isOpened() const
{
    return m_transport->isOpened();
}

void OrbekFiscalPrinter::init(int, Ports::AbstractPort *, const KKTParameter *, const unsigned char *)
{
    throw error(LIBRVK_ERROR_NOT_SUPPORTED);
}

librvk_port OrbekFiscalPrinter::getPortType()
{
    return m_transport->port() ? m_transport->port()->type() : static_cast<librvk_port>(settings().Port);
}

int OrbekFiscalPrinter::getPortSubType()
{
    return m_transport->port() ? m_transport->port()->subtype() : 0;
}

void OrbekFiscalPrinter::continuePrint(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    doContinuePrint();
}

void OrbekFiscalPrinter::resetCachedParams()
{
    m_receiptLineLength = 0;
    m_ffdVersion = 100;
    m_ffdDate = 0;
    m_positionCommandSet = 0;
}

CmdBuf OrbekFiscalPrinter::query(const CmdBuf &command, int timeout, int flags)
{
    Utils::Threading::ScopedMutex lock(m_exchangeLock);
    const std::uint64_t updater = m_updateTid;
    if (updater != 0 && updater != static_cast<std::uint64_t>(Utils::OSUtils::getCurrentTID()))
        throw error(LIBRVK_ERROR_DENIED_DURING_UPDATE);
    if (!command.empty() && command[0] == 0x47)
        flags |= OrbekTransport30::NoResult;
    int registerCode = 0;
    try {
        return exchange(command, timeout, flags);
    } catch (const ProtocolException &e) {
        registerCode = e.errorCode();
    }
    return recover(command, timeout, flags, registerCode);
}

CmdBuf OrbekFiscalPrinter::exchange(const CmdBuf &command, int timeout, int flags)
{
    try {
        return CmdBuf(m_transport->query(command.buffer(), timeout, (flags & 0xFF) | OrbekTransport30::Restart));
    } catch (const NoAnswerException &) {
        resetCachedParams();
        throw error(LIBRVK_ERROR_NO_CONNECTION);
    } catch (const ReopenPortException &) {
        resetCachedParams();
        throw error(LIBRVK_ERROR_PORT_NOT_AVAILABLE);
    } catch (const ConnectionLostException &) {
        resetCachedParams();
        throw error(LIBRVK_ERROR_CONNECTION_LOST);
    }
}

CmdBuf OrbekFiscalPrinter::recover(const CmdBuf &command, int timeout, int flags, int registerCode)
{
    if (isFNError(registerCode))
        readFNDiagnostics();
    int code = 0;
    Exception converted(LIBRVK_ERROR_UNKNOWN, std::wstring());
    try {
        convertAndThrowError(registerCode);
        return CmdBuf();
    } catch (const NeedReadExtraInfoException &) {
        return processExtraErrorInfo(command, timeout, flags);
    } catch (const Exception &e) {
        converted = e;
        code = e.code();
    }
    const unsigned char first = command.empty() ? 0 : command[0];
    switch (code) {
    case LIBRVK_ERROR_BLOCKED_BY_REPORT_INTERRUPTION:
        if (flags & SecondRepeat)
            throw converted;
        if (flags & FirstRepeat)
            return finishAndRepeat(command, timeout, flags, &OrbekFiscalPrinter::doPrintZReport);
        try {
            doContinuePrint();
        } catch (...) {
        }
        return query(command, timeout, flags | FirstRepeat);
    case LIBRVK_ERROR_BUSY:
        for (int repeat = 0;; ++repeat) {
            if (modeByte() == MODE_BLOCKED_RTC_A && first == FN_COMMAND)
                throw error(LIBRVK_ERROR_RTC_FAULT);
            if (modeByte() == MODE_BLOCKED_HARD && first == FN_COMMAND)
                throw error(LIBRVK_ERROR_HARD_FAULT);
            // A register that stays busy cannot keep the caller for ever.
            if (repeat >= m_timings.busyRepeats)
                throw converted;
            Utils::TimeUtils::msleep(m_timings.busyRepeatPauseMs);
            try {
                return exchange(command, timeout, flags);
            } catch (const ProtocolException &e) {
                try {
                    convertAndThrowError(e.errorCode());
                } catch (const Exception &again) {
                    if (again.code() != LIBRVK_ERROR_BUSY)
                        return recover(command, timeout, flags, e.errorCode());
                } catch (const NeedReadExtraInfoException &) {
                    return processExtraErrorInfo(command, timeout, flags);
                }
            }
        }
    case LIBRVK_ERROR_INVALID_MODE: {
        const int mode = modeByte(1000);
        if (mode == MODE_BLOCKED_RTC_A || mode == MODE_BLOCKED_RTC_B)
            throw error(LIBRVK_ERROR_RTC_FAULT);
        if (mode == MODE_BLOCKED_HARD)
            throw error(LIBRVK_ERROR_HARD_FAULT);
        throw error(LIBRVK_ERROR_INVALID_MODE);
    }
    default:
        throw converted;
    }
}

void OrbekFiscalPrinter::readFNDiagnostics()
{
    try {
        getRegister(64, 0, 0);
    } catch (const Exception &) {
    }
    try {
        int code = 0;
        doFNErrorQuery(code);
    } catch (const Exception &) {
    }
}

CmdBuf OrbekFiscalPrinter::finishAndRepeat(const CmdBuf &command, int timeout, int flags, void (OrbekFiscalPrinter::*finish)())
{
    const int before = modeByte();
    (this->*finish)();
    const int after = modeByte();
    if (after != before)
        setMode(before & 0x0F);
    return query(command, timeout, flags | SecondRepeat);
}

CmdBuf OrbekFiscalPrinter::processExtraErrorInfo(const CmdBuf &command, int timeout, int flags)
{
    try {
        return extraErrorInfo(command, timeout, flags);
    } catch (const Exception &e) {
        if (e.code() == LIBRVK_ERROR_NOT_SUPPORTED)
            throw error(LIBRVK_ERROR_UNKNOWN);
        throw;
    }
}

CmdBuf OrbekFiscalPrinter::extraErrorInfo(const CmdBuf &command, int timeout, int flags)
{
    const CmdBuf info = getRegister(55, 0, 0);
    auto at = [&](int i) { return i < static_cast<int>(info.size()) ? static_cast<int>(info[i]) : 0; };
    const int errorClass = at(2);
    const int detail = at(3);
    const int word = errorClass << 8 | detail;
    if (errorClass == 4) {
        static const int bitErrors[] = {LIBRVK_ERROR_INVALID_MODE, LIBRVK_ERROR_DENIED_IN_OPENED_SHIFT, LIBRVK_ERROR_BUSY,
                                        LIBRVK_ERROR_ALREADY_IN_UPDATE_MODE, LIBRVK_ERROR_HARD_FAULT};
        for (int bit = 0; bit < 8; ++bit) {
            if (!(detail & (1 << bit)))
                continue;
            if (bit < 5)
                throw error(bitErrors[bit]);
            if (bit == 5)
                throw NeedBlockRepeatException(at(6) << 8 | at(7));
            if (bit == 7)
                throw error(LIBRVK_ERROR_INVALID_COMMAND_FORMAT);
        }
    }
    const int property = at(4) << 8 | at(5);
    switch (word) {
    case 0x0101: throw error(LIBRVK_ERROR_INVALID_POSITIONS_COUNT);
    case 0x0102: throw error(LIBRVK_ERROR_INVALID_POSITIONS_COUNT_WITH_1162);
    case 0x0103:
    case 0x010A: throw error(LIBRVK_ERROR_INVALID_TAXATION_TYPE);
    case 0x0104: throw error(LIBRVK_ERROR_INVALID_TAX_TYPE);
    case 0x0105: throw error(LIBRVK_ERROR_INVALID_COMMODITY_PAYMENT_TYPE);
    case 0x0106: throw error(LIBRVK_ERROR_INVALID_COMMODITY_CODE_TYPE);
    case 0x0107: throw error(LIBRVK_ERROR_EXCISABLE_COMMODITY_DENIED);
    case 0x0108:
    case 0x0109: throw error(LIBRVK_ERROR_DISCOUNT_DENIED);
    case 0x0201: throw Exception(LIBRVK_ERROR_FISCAL_PROPERTY_WRITE, L"Реквизит уже был записан в чеке, повтор запрещен");
    case 0x0202:
        throw Exception(LIBRVK_ERROR_FISCAL_PROPERTY_WRITE,
                        L"Программирование реквизитов запрещено в данном режиме работы ФН(ФН отсутствует или закрыт архив)");
    case 0x0203: throw Exception(LIBRVK_ERROR_FISCAL_PROPERTY_WRITE, L"Реквизит недопустимо перепрограммировать для перерегистрации");
    case 0x0204: throw Exception(LIBRVK_ERROR_FISCAL_PROPERTY_WRITE, L"Недопустимое изменение состояния реквизита");
    case 0x0205: throw error(LIBRVK_ERROR_FISCAL_PROPERTIES_COMBINATION);
    case 0x0206:
        throw Exception(LIBRVK_ERROR_FISCAL_PROPERTY_WRITE, Utils::StringUtils::format(L"Не задан реквизит %d", property));
    case 0x0207: throw Exception(LIBRVK_ERROR_FISCAL_PROPERTY_WRITE, L"Невозможно записать данные в буфер позиции");
    case 0x0208: throw Exception(LIBRVK_ERROR_FISCAL_PROPERTY_WRITE, L"Невозможно записать реквизит чека, начато формирование позиции");
    case 0x0209: throw Exception(LIBRVK_ERROR_FISCAL_PROPERTY_WRITE, L"Невозможно запрограммировать реквизит, он уже напечатан");
    case 0x020A: throw Exception(LIBRVK_ERROR_FISCAL_PROPERTY_WRITE, L"Переполнен буфер реквизитов");
    case 0x020B:
        throw Exception(LIBRVK_ERROR_FISCAL_PROPERTY_WRITE,
                        Utils::StringUtils::format(L"Некорректный код причины перерегистрации (%d)", 1205));
    case 0x0301: break;
    case 0x0302: throw error(LIBRVK_ERROR_FN_FAULT);
    case 0x0303: throw error(LIBRVK_ERROR_FN_QUERY_INTERRUPTED);
    default: throw error(LIBRVK_ERROR_UNKNOWN);
    }
    // An interrupted fiscal document; byte 4 tells which.
    struct Interrupted {
        int kind;
        int secondError;
        void (OrbekFiscalPrinter::*finish)();
    };
    static const Interrupted documents[] = {
        {1, LIBRVK_ERROR_REGISTRATION_REPORT_INTERRUPTED, &OrbekFiscalPrinter::doFNActivate},
        {2, LIBRVK_ERROR_OPEN_SHIFT_REPORT_INTERRUPTED, &OrbekFiscalPrinter::doOpenShift},
        {5, LIBRVK_ERROR_CLOSE_FN_REPORT_INTERRUPTED, &OrbekFiscalPrinter::doFNCloseArchive},
        {6, LIBRVK_ERROR_OFD_EXCHANGE_REPORT_INTERRUPTED, &OrbekFiscalPrinter::doOFDExchangeStatusReport},
    };
    const int kind = at(4);
    if (kind == 3)
        throw error(LIBRVK_ERROR_CLOSE_RECEIPT_INTERRUPTED);
    for (const Interrupted &document : documents) {
        if (document.kind != kind)
            continue;
        if (flags & SecondRepeat)
            throw error(document.secondError);
        if (flags & FirstRepeat)
            return finishAndRepeat(command, timeout, flags, document.finish);
        try {
            doContinuePrint();
        } catch (...) {
        }
        return query(command, timeout, flags | FirstRepeat);
    }
    if (flags & FirstRepeat)
        throw error(LIBRVK_ERROR_REPORT_INTERRUPTED);
    try {
        doContinuePrint();
    } catch (...) {
        throw error(LIBRVK_ERROR_REPORT_INTERRUPTED);
    }
    return query(command, timeout, flags | FirstRepeat);
}

CmdBuf OrbekFiscalPrinter::getRegister(int reg, int param1, int param2)
{
    const unsigned char bytes[] = {0x91, static_cast<unsigned char>(reg), static_cast<unsigned char>(param1),
                                   static_cast<unsigned char>(param2)};
    const CmdBuf answer = query(CmdBuf(bytes, sizeof(bytes)), -1, 0);
    return answer.mid(2, std::string::npos);
}

CmdBuf OrbekFiscalPrinter::doModeQuery(int timeout)
{
    const unsigned char bytes[] = {0x45};
    const CmdBuf answer = query(CmdBuf(bytes, 1), timeout, 0).mid(1, std::string::npos);
    m_narrowLine = !answer.empty() && answer[0] == 0x32;
    return answer;
}

int OrbekFiscalPrinter::modeByte(int timeout)
{
    const CmdBuf mode = doModeQuery(timeout);
    return mode.empty() ? 0 : mode[0];
}

int OrbekFiscalPrinter::getMode(int timeout)
{
    return modeByte(timeout);
}

void OrbekFiscalPrinter::setMode(int mode)
{
    if ((modeByte() & 0x0F) == mode)
        return;
    resetMode();
    if (mode == 0)
        return;
    CmdBuf command;
    command.push_back(0x56);
    command.push_back(static_cast<unsigned char>(mode));
    int password = m_userPassword;
    unsigned char digits[4];
    for (int i = 3; i >= 0; --i) {
        const int low = password % 10;
        password /= 10;
        const int high = password % 10;
        password /= 10;
        digits[i] = static_cast<unsigned char>(high << 4 | low);
    }
    command.append(digits, 4);
    // The user password after the mode never reaches the log.
    query(command, -1, OrbekTransport30::Secret);
}

void OrbekFiscalPrinter::resetMode()
{
    const unsigned char bytes[] = {0x48};
    query(CmdBuf(bytes, 1), -1, 0);
}

void OrbekFiscalPrinter::doContinuePrint()
{
    int kind = 0;
    try {
        const CmdBuf state = getRegister(59, 0, 0);
        kind = state.empty() ? 0 : state[0] >> 4;
    } catch (const Exception &e) {
        if (e.code() != LIBRVK_ERROR_NOT_SUPPORTED)
            throw;
    }
    if (kind == 0) {
        saveLastDocumentInJournalIfNeeded(false);
        return;
    }
    const int mode = modeByte() & 0x0F;
    const unsigned char bytes[] = {0xEE};
    query(CmdBuf(bytes, 1), -1, 0);
    waitEndOfReport(60000, {0x22}, {mode});
    writeLastFiscalDocumentToJournalIgnoreError(4);
}


}
