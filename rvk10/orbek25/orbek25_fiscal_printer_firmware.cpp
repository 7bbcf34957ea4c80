// Firmware of a protocol 2.x register: the image sent in blocks (ECh 03h…05h) with the
// register's repeat requests, the reboot and the wait for the register to come back; the
// online update that saves the register's pictures, counters, settings and templates around
// it and prints a slip before and after.
#include <exception>
#include <fstream>
#include <map>
#include <vector>

#include "librvk10_constants.h"
#include "orbek25/need_block_repeat_exception.h"
#include "orbek25/orbek25_bytes.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "orbek25/orbek25_transport_30.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/property.h"
#include "utils/string_utils.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

using Utils::CmdBuf;
using Utils::Exception;
using Orbek25Bytes::at;

namespace {

// A block holds at most this many bytes once FDh and FEh are counted twice (escaped).
constexpr int BLOCK_LIMIT = 236;
// A register that keeps asking for blocks again cannot keep the transfer going for ever.
constexpr std::size_t BLOCK_SENDS_PER_BLOCK = 10;
constexpr std::size_t MAX_IMAGE_BYTES = 0xFFFFu * BLOCK_LIMIT;

CmdBuf firmwareCommand(std::initializer_list<unsigned char> list)
{
    return CmdBuf(std::data(list), list.size());
}

void putLittle16(CmdBuf &bytes, unsigned value)
{
    bytes.push_back(static_cast<unsigned char>(value));
    bytes.push_back(static_cast<unsigned char>(value >> 8));
}

// The saved data of one online update.
struct RawPicture {
    CmdBuf bytes;
    int width = 0;
    int lines = 0;
};
struct RawRegistry {
    unsigned char reg;
    unsigned char param1;
    unsigned char param2;
    CmdBuf value;
};
using RawRow = std::map<int, CmdBuf>;
using RawTable = std::map<int, RawRow>;
struct RawTemplateRowPart {
    unsigned char first;
    unsigned char last;
    CmdBuf bytes;
};
using RawTemplateRow = std::vector<RawTemplateRowPart>;
using RawTemplate = std::vector<RawTemplateRow>;

std::vector<RawRegistry> counterRegisters()
{
    static const unsigned char kinds[] = {1, 2, 4, 5, 7, 9};
    std::vector<RawRegistry> list;
    for (unsigned char p1 : kinds)
        list.push_back({40, p1, 0, {}});
    for (unsigned char p1 : kinds)
        for (unsigned char p2 = 1; p2 <= 10; ++p2)
            list.push_back({56, p1, p2, {}});
    for (unsigned char reg : {57, 58, 10})
        list.push_back({reg, 0, 0, {}});
    return list;
}

// A text centred in `width` characters, spaces on both sides.
std::wstring centred(const std::wstring &text, int width)
{
    if (static_cast<int>(text.size()) >= width)
        return text;
    const std::size_t left = static_cast<std::size_t>(width - static_cast<int>(text.size())) / 2;
    std::wstring line(left, L' ');
    line += text;
    line.resize(static_cast<std::size_t>(width), L' ');
    return line;
}

}

std::vector<CmdBuf> OrbekFiscalPrinter::splitFirmwareBlocks(const CmdBuf &image)
{
    std::vector<CmdBuf> blocks;
    CmdBuf block;
    int count = 0;
    for (unsigned char byte : image) {
        const bool escaped = byte == 0xFD || byte == 0xFE;
        const bool joins = escaped ? (count <= BLOCK_LIMIT - 2 || count == BLOCK_LIMIT - 1) : count <= BLOCK_LIMIT - 1;
        if (!joins) {
            blocks.push_back(block);
            block.clear();
            count = 0;
        }
        block.push_back(byte);
        count = escaped ? std::min(count + 2, BLOCK_LIMIT) : count + 1;
    }
    if (!block.empty())
        blocks.push_back(block);
    return blocks;
}

CmdBuf OrbekFiscalPrinter::queryUpdate(unsigned char subcommand, const CmdBuf &data)
{
    return query(firmwareCommand({0xEC, subcommand}) + data, -1, 0);
}

void OrbekFiscalPrinter::reportUpdateStatus(const std::wstring &updateId, double fraction, const std::wstring &text)
{
    Logger::instance()->info(FiscalPrinter::TAG, L"Обновление ПО ККТ: %.2f %ls", fraction, text.c_str());
    if (m_updaterWorker)
        m_updaterWorker->sendUpdateStatus(updateId, fraction, text);
}

void OrbekFiscalPrinter::reportUpdateFinished(const std::wstring &updateId, const std::wstring &text)
{
    Logger::instance()->info(FiscalPrinter::TAG, L"Обновление ПО ККТ: %ls", text.c_str());
    if (m_updaterWorker)
        m_updaterWorker->finishUpdate(false, updateId, text);
}

void OrbekFiscalPrinter::waitForRegister(const std::function<void()> &probe)
{
    Utils::TimeUtils::msleep(m_timings.rebootPauseMs);
    const std::uint64_t start = Utils::TimeUtils::tickCount();
    while (Utils::TimeUtils::wait(start, static_cast<std::uint64_t>(m_timings.rebootWaitMs))) {
        try {
            probe();
            return;
        } catch (const Exception &) {
        }
        Utils::TimeUtils::msleep(m_timings.rebootPollPauseMs);
    }
    // A register that never came back is a failed update, not a finished one.
    throw Exception(LIBRVK_ERROR_NO_CONNECTION, L"ККТ не вышла на связь после загрузки ПО");
}

void OrbekFiscalPrinter::doFlashFirmware(const CmdBuf &image, const std::wstring &updateId, bool reportProgress, bool wait)
{
    const std::vector<CmdBuf> blocks = splitFirmwareBlocks(image);
    // The block count and index travel in two bytes: a larger image would be cut short.
    if (blocks.size() > 0xFFFF)
        throw Exception(LIBRVK_ERROR_INVALID_FIRMWARE, L"Образ ПО слишком велик");
    const int count = static_cast<int>(blocks.size());
    CmdBuf announce = firmwareCommand({0xEC, 0x03});
    putLittle16(announce, static_cast<unsigned>(count));
    query(announce, -1, 0);
    std::size_t sends = 0;
    for (int j = 0; j < count; ++j) {
        if (++sends > BLOCK_SENDS_PER_BLOCK * static_cast<std::size_t>(count))
            throw Exception(LIBRVK_ERROR_INVALID_FIRMWARE, L"ККТ не приняла блоки ПО");
        CmdBuf command = firmwareCommand({0xEC, 0x04});
        putLittle16(command, static_cast<unsigned>(j));
        try {
            query(command + blocks[static_cast<std::size_t>(j)], 5000, OrbekTransport30::NoResult);
        } catch (const NeedBlockRepeatException &repeat) {
            j = std::max(repeat.block(), 0) - 1;
        }
        if (reportProgress && j >= 0 && j % 100 == 0)
            reportUpdateStatus(updateId, 0.2 + 0.6 * j / count, L"Идет загрузка ПО ККТ");
    }
    try {
        query(firmwareCommand({0xEC, 0x05}), 15000, 0);
    } catch (const NeedBlockRepeatException &) {
        throw Exception(LIBRVK_ERROR_INVALID_FIRMWARE, L"Конфигурация не прошла проверку");
    }
    if (reportProgress)
        reportUpdateStatus(updateId, 0.8, L"Перезагрузка ККТ");
    query(firmwareCommand({0xCE, 0x00}), -1, 0);
    if (wait)
        waitForRegister([this] { queryUpdate(0x00, CmdBuf()); });
    else
        Utils::TimeUtils::msleep(m_timings.rebootPauseMs);
}

void OrbekFiscalPrinter::flashFirmware(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const std::wstring file = requiredInput(input, LIBRVK_PARAM_FILENAME).asString();
    if (const Utils::Property *type = input.getLast(LIBRVK_PARAM_DATA_TYPE); type && type->asInteger() != 0)
        throw Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
    const Utils::Property *waitInput = input.getLast(LIBRVK_PARAM_WAIT_FOR_REBOOT);
    const bool wait = !waitInput || waitInput->asBool();
    std::ifstream in(Utils::Encodings::to_char(file, Utils::Encodings::UTF8), std::ios::binary);
    if (!in)
        throw Exception(LIBRVK_ERROR_FILE_NOT_FOUND, std::wstring());
    CmdBuf image;
    unsigned char chunk[256];
    while (in.read(reinterpret_cast<char *>(chunk), sizeof(chunk)) || in.gcount() > 0) {
        image.append(chunk, static_cast<std::size_t>(in.gcount()));
        // No image of a register comes near this: 65535 blocks of at most 236 bytes.
        if (image.size() > MAX_IMAGE_BYTES)
            throw Exception(LIBRVK_ERROR_INVALID_FIRMWARE, L"Образ ПО слишком велик");
    }

    m_transport->deactivate();
    m_transport->reset();
    const bool tunnel = m_tunnel != nullptr;
    if (tunnel) {
        m_tunnel->stop();
        m_transport->setEthernetOverDriver(nullptr);
    }
    std::exception_ptr failure;
    try {
        doFlashFirmware(image, std::wstring(), false, wait);
    } catch (...) {
        failure = std::current_exception();
    }
    if (tunnel) {
        m_transport->setEthernetOverDriver(m_tunnel.get());
        m_tunnel->start();
    }
    m_transport->activate();
    if (failure)
        std::rethrow_exception(failure);
}

void OrbekFiscalPrinter::printSlipLines(const std::vector<std::wstring> &lines)
{
    for (const std::wstring &line : lines)
        doPrintText(centred(line, m_receiptLineLength), 0, 0, 0, false, false);
    setMode(2);
    query(firmwareCommand({0x73}), -1, 0);
}

void OrbekFiscalPrinter::printPreOnlineUpdateSlip()
{
    updateReceiptLineLength();
    for (int i = 0; i < 3; ++i)
        doBeep(440, 500);
    doPrintText(centred(L"ВНИМАНИЕ", m_receiptLineLength / 2), 0, 0, 0, true, true);
    printSlipLines({L"ЗАПУЩЕНО ОБНОВЛЕНИЕ ПО ККТ", L"НЕ ВЫКЛЮЧАЙТЕ ПИТАНИЕ ККТ И ПК!!!", L"ОБНОВЛЕНИЕ ЗАВЕРШИТСЯ",
                    L"В ТЕЧЕНИЕ 10 МИНУТ"});
}

void OrbekFiscalPrinter::printPostOnlineUpdateSlip(const std::wstring &version)
{
    updateReceiptLineLength();
    printSlipLines({L"ОБНОВЛЕНИЕ ПО ККТ", Utils::StringUtils::format(L"ДО ВЕРСИИ %ls", version.c_str()), L"УСПЕШНО ЗАВЕРШЕНО"});
}

void OrbekFiscalPrinter::doFullFlashFirmware(const CmdBuf &image)
{
    const std::wstring serial = doGetSerialNumber();
    constexpr int MODE_UPDATING = 0xA7;

    // Pictures.
    reportUpdateStatus(serial, 0.05, L"Сохранение картинок");
    std::vector<RawPicture> pictures;
    if (modeByte(1000) != MODE_UPDATING) {
        setMode(4);
        const int count = getPicturesCount();
        for (int n = 1; n <= count; ++n) {
            RawPicture picture;
            getPictureInfo(n, &picture.width, &picture.lines);
            for (int line = 0; line < picture.lines; ++line) {
                const CmdBuf answer = query(firmwareCommand({0x86}), -1, 0);
                picture.bytes += answer.mid(2, std::string::npos);
            }
            pictures.push_back(picture);
        }
    }
    if (modeByte(1000) != MODE_UPDATING)
        resetMode();
    try {
        queryUpdate(0x01, CmdBuf());
    } catch (const Exception &e) {
        if (e.code() != LIBRVK_ERROR_ALREADY_IN_UPDATE_MODE)
            throw;
    }

    // Counters.
    reportUpdateStatus(serial, 0.1, L"Сохранение счетчиков");
    std::vector<RawRegistry> registers;
    for (RawRegistry &entry : counterRegisters()) {
        try {
            entry.value = getRegister(entry.reg, entry.param1, entry.param2);
        } catch (const Exception &) {
            continue;
        }
        if (entry.reg == 58 && entry.value.size() <= 14)
            entry.value.resize(15, 0);
        registers.push_back(entry);
    }

    // Settings tables.
    reportUpdateStatus(serial, 0.15, L"Сохранение настроек");
    std::map<int, RawTable> tables;
    for (int table = 1; table <= 35; ++table) {
        if (table == 20 || (table == 1 && m_deviceModel != 72 && m_deviceModel != 82 && m_deviceModel != 84) ||
            (table == 15 && m_deviceModel == 77))
            continue;
        RawTable rows;
        bool tableEnds = false;
        for (int row = 1; row <= 0xFFFF && !tableEnds; ++row) {
            RawRow fields;
            for (int field = 1; field <= 0xFF; ++field) {
                CmdBuf address;
                address.push_back(static_cast<unsigned char>(table));
                address.push_back(static_cast<unsigned char>(row >> 8));
                address.push_back(static_cast<unsigned char>(row));
                address.push_back(static_cast<unsigned char>(field));
                try {
                    fields[field] = queryUpdate(0x07, address).mid(2, std::string::npos);
                } catch (const Exception &e) {
                    if (e.code() == LIBRVK_ERROR_INVALID_TABLE_NUMBER || e.code() == LIBRVK_ERROR_INVALID_ROW_NUMBER ||
                        e.code() == LIBRVK_ERROR_DENIED_BY_SETTINGS) {
                        tableEnds = true;
                        break;
                    }
                    if (e.code() == LIBRVK_ERROR_INVALID_FIELD_NUMBER)
                        break;
                }
            }
            if (!fields.empty())
                rows[row] = fields;
        }
        if (!rows.empty())
            tables[table] = rows;
    }

    // Document templates.
    reportUpdateStatus(serial, 0.2, L"Сохранение шаблонов");
    std::map<int, RawTemplate> templates;
    for (int kind : {1, 2}) {
        RawTemplate rows;
        bool keep = true;
        for (int row = 1; row <= 0xFFFF; ++row) {
            const auto read = [&](int first, int count) {
                return query(firmwareCommand({0x51, 0x00, 0x14, static_cast<unsigned char>(kind), static_cast<unsigned char>(row),
                                              static_cast<unsigned char>(row >> 8), static_cast<unsigned char>(first),
                                              static_cast<unsigned char>(count)}),
                             -1, 0);
            };
            CmdBuf probe;
            try {
                probe = read(0, 0);
            } catch (const Exception &e) {
                keep = e.code() == LIBRVK_ERROR_INVALID_COMMAND_FORMAT;
                break;
            }
            try {
                const int lines = at(probe, 16);
                RawTemplateRow parts;
                for (int first = 0; first <= lines;) {
                    const CmdBuf part = read(first, lines);
                    const int last = at(part, 3);
                    parts.push_back({static_cast<unsigned char>(first), static_cast<unsigned char>(last), part.mid(4, std::string::npos)});
                    // A register whose parts do not move on would keep the reading for ever.
                    if (last + 1 <= first)
                        throw Exception(LIBRVK_ERROR_INTERNAL, L"Шаблон не читается");
                    first = last + 1;
                }
                rows.push_back(parts);
            } catch (const Exception &) {
                keep = false;
                break;
            }
        }
        if (keep)
            templates[kind] = rows;
    }

    doFlashFirmware(image, serial, true, true);

    reportUpdateStatus(serial, 0.8, L"Восстановление шаблонов");
    for (const auto &[kind, rows] : templates) {
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const int row = static_cast<int>(k + 1);
            for (const RawTemplateRowPart &part : rows[k])
                query(firmwareCommand({0x51, 0x01, 0x14, static_cast<unsigned char>(kind), static_cast<unsigned char>(row),
                                       static_cast<unsigned char>(row >> 8), part.first, part.last}) +
                          part.bytes,
                      -1, 0);
        }
    }

    reportUpdateStatus(serial, 0.85, L"Восстановление настроек");
    for (const auto &[table, rows] : tables)
        for (const auto &[row, fields] : rows)
            for (const auto &[field, value] : fields) {
                try {
                    doWriteSetting(table, row, field, value);
                } catch (const Exception &) {
                }
            }

    reportUpdateStatus(serial, 0.9, L"Восстановление счетчиков");
    for (const RawRegistry &entry : registers) {
        try {
            queryUpdate(0x06, firmwareCommand({entry.reg, entry.param1, entry.param2}) + entry.value);
        } catch (const Exception &) {
        }
    }
    queryUpdate(0x02, CmdBuf());
    waitForRegister([this] { doStatusQuery(); });

    reportUpdateStatus(serial, 0.95, L"Восстановление картинок");
    try {
        setMode(4);
        for (const RawPicture &picture : pictures) {
            const int bytesPerLine = picture.width / 8;
            for (int line = 0; line < picture.lines; ++line)
                query(firmwareCommand({0x8B}) + picture.bytes.mid(static_cast<std::size_t>(line * bytesPerLine),
                                                                  static_cast<std::size_t>(bytesPerLine)),
                      -1, OrbekTransport30::NoResult);
            query(firmwareCommand({0x9E}), -1, 0);
        }
    } catch (const Exception &e) {
        Logger::instance()->error(FiscalPrinter::TAG, L"Картинки после обновления ПО не восстановлены - %ls", e.description().c_str());
    }
}

void OrbekFiscalPrinter::onlineUpdate(const CmdBuf &image, const std::wstring &serial)
{
    const bool tunnel = m_tunnel != nullptr;
    if (tunnel) {
        m_tunnel->stop();
        m_transport->setEthernetOverDriver(nullptr);
    }
    m_transport->deactivate();
    m_transport->reset();
    try {
        printPreOnlineUpdateSlip();
        doFullFlashFirmware(image);
        resetCachedParams();
        const std::wstring version = Utils::StringUtils::format(L"%ls-%ls", getUnitVersionSimple(17).c_str(),
                                                                getUnitVersionSimple(145).c_str());
        printPostOnlineUpdateSlip(version);
        reportUpdateFinished(serial, L"Обновление завершено");
    } catch (...) {
        m_transport->activate();
        throw;
    }
    m_transport->activate();
    if (tunnel) {
        m_transport->setEthernetOverDriver(m_tunnel.get());
        m_tunnel->start();
    }
}

}
