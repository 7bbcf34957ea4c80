#include "Printer.h"

#include "Cp866.h"
#include "Fields.h"
#include "ResultCodes.h"

std::optional<uint16_t> Printer::fault()
{
    if (coverOpen) return Result::COVER_OPENED;
    if (!paperOut) return std::nullopt;
    if (paperLeft > 0) {
        --paperLeft;
        return std::nullopt;
    }
    return Result::NO_PAPER;
}

std::vector<std::string> Printer::status() const
{
    unsigned bits = 0;
    if (coverOpen) bits |= 0x02;
    if (paperOut && paperLeft == 0) bits |= 0x04;
    return {std::to_string(bits), paperOut ? "1" : "0"};
}

uint16_t Printer::text(const FieldList& f)
{
    long attributes = 0;
    long store = 0;
    if (f.size() < 2 || f.size() > 4 || !Fields::number(f[0], attributes, 0, 255) ||
        (f.size() == 4 && !Fields::number(f[3], store, 0, 1)))
        return Result::INVALID_COMMAND_FORMAT;
    if (auto refusal = fault()) return *refusal;
    printed.add("text", Cp866::toUtf8(f[1])).numbers = {{"font", attributes & 0x3F},
                                                        {"doubleHeight", (attributes & 64) ? 1 : 0},
                                                        {"doubleWidth", (attributes & 128) ? 1 : 0},
                                                        {"journal", store}};
    return Result::OK;
}

uint16_t Printer::picture(const FieldList& f)
{
    long offset = 0, repeat = 0, width = 0;
    if (f.size() != 4 || !Fields::number(f[0], offset, 0, LINE_WIDTH) || !Fields::number(f[1], repeat, 1, 10000) ||
        !Fields::number(f[3], width, 1, LINE_WIDTH) || offset + width > LINE_WIDTH)
        return Result::INVALID_COMMAND_FORMAT;
    const size_t rowBytes = static_cast<size_t>((width + 7) / 8);
    if (f[2].empty() || f[2].size() % rowBytes != 0) return Result::INVALID_COMMAND_FORMAT;
    if (auto refusal = fault()) return *refusal;
    int64_t black = 0;
    for (uint8_t b : f[2]) black += __builtin_popcount(b);
    const int64_t rows = static_cast<int64_t>(f[2].size() / rowBytes) * repeat;
    black *= repeat;
    PrintLog::Entry* entry = printed.last("picture");
    if (entry && entry->numbers[0].second == width && entry->numbers[1].second == offset) {
        entry->numbers[2].second += rows;  // the next lines of the same picture
        entry->numbers[3].second += black;
    } else {
        printed.add("picture", "").numbers = {{"width", width}, {"offset", offset}, {"rows", rows}, {"black", black}};
    }
    return Result::OK;
}

uint16_t Printer::qr(const FieldList& f)
{
    long version = 0, model = 0, correction = 0, scale = 0, alignment = 0, store = 0;
    if (f.size() != 7) return Result::INVALID_COMMAND_FORMAT;
    if (!Fields::number(f[0], version, 1, 40) || !Fields::number(f[1], model, 2, 2) ||
        !Fields::number(f[2], correction, 0, 3) || !Fields::number(f[3], scale, 1, 16) ||
        !Fields::number(f[4], alignment, 0, 2) || f[5].empty() || !Fields::number(f[6], store, 0, 1))
        return Result::INVALID_BARCODE_PARAMS;
    if (auto refusal = fault()) return *refusal;
    printed.add("barcode", Fields::text(f[5])).numbers = {{"type", 11},         {"version", version},
                                                          {"correction", correction}, {"scale", scale},
                                                          {"alignment", alignment},   {"journal", store}};
    return Result::OK;
}

uint16_t Printer::print(const std::string& kind, const std::string& text)
{
    if (auto refusal = fault()) return *refusal;
    printed.add(kind, text);
    return Result::OK;
}

std::optional<std::string> Printer::control(const std::vector<std::string>& w)
{
    auto onOff = [&](bool& flag) {
        if (w.size() < 2 || (w[1] != "on" && w[1] != "off")) return false;
        flag = w[1] == "on";
        return true;
    };
    if (w[0] == "paper-out") {
        long after = 0;
        if (w.size() > 3 || !onOff(paperOut) || (w.size() == 3 && !Fields::number(Fields::bytes(w[2]), after, 0, 1 << 20)))
            return std::string("ERR usage: paper-out on|off [AFTER]");
        paperLeft = static_cast<int>(after);
        return std::string("OK");
    }
    if (w[0] == "cover-open") {
        if (w.size() != 2 || !onOff(coverOpen)) return std::string("ERR usage: cover-open on|off");
        return std::string("OK");
    }
    return std::nullopt;
}

void Printer::clearFaults()
{
    paperOut = false;
    paperLeft = 0;
    coverOpen = false;
}
