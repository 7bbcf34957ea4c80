#include "protocol50/orbek50_universal_counters.h"

#include <bit>
#include <cstdio>
#include <string>

#include "librvk10_constants.h"
#include "protocol50/orbek50_fn_answer.h"
#include "utils/exception.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

template <typename... Args>
Utils::Exception refused(const wchar_t *format, Args... args)
{
    wchar_t text[256];
    std::swprintf(text, 256, format, args...);
    return Utils::Exception(LIBRVK_ERROR_INVALID_UC_COUNTER, text);
}

}

std::uint32_t Orbek50UniversalCounters::tagOfKind(std::uint32_t kind)
{
    static const std::uint32_t tags[] = {0, 1054, 1055, 1199, 1212, 1214, 3, 4, 5, 6};
    if (kind >= sizeof tags / sizeof tags[0])
        throw Utils::Exception(LIBRVK_ERROR_INVALID_UC_TAG, std::wstring());
    return tags[kind];
}

std::uint16_t Orbek50UniversalCounters::kindOfTag(std::uint32_t tag)
{
    for (std::uint16_t kind = 0; kind <= LIBRVK_UCL_USER_6; ++kind)
        if (tagOfKind(kind) == tag)
            return kind;
    return UNKNOWN_LAYER;
}

int Orbek50UniversalCounters::valueBit(std::uint16_t kind, std::uint32_t value)
{
    switch (kind) {
    case LIBRVK_UCL_RECEIPT_TYPE: {
        static const std::uint32_t types[] = {LIBRVK_RT_SELL, LIBRVK_RT_SELL_RETURN, LIBRVK_RT_BUY,
                                              LIBRVK_RT_BUY_RETURN, LIBRVK_RT_SELL_CORRECTION,
                                              LIBRVK_RT_SELL_RETURN_CORRECTION, LIBRVK_RT_BUY_CORRECTION,
                                              LIBRVK_RT_BUY_RETURN_CORRECTION};
        for (int bit = 0; bit < 8; ++bit)
            if (types[bit] == value)
                return bit;
        throw refused(L"Счетчики для разреза \"Тип чека\" со значением <%u> не поддерживается", value);
    }
    case LIBRVK_UCL_TAXATION_TYPE:
        if (value != 0 && value <= 32 && std::has_single_bit(value))
            return std::countr_zero(value);
        throw refused(L"Счетчики для разреза \"Система налогообложения\" со значением <%u> не поддерживается",
                      value);
    case LIBRVK_UCL_TAX_TYPE:
        switch (value) {
        case LIBRVK_TAX_VAT18:
        case LIBRVK_TAX_VAT20:
            return 0;
        case LIBRVK_TAX_VAT10:
            return 1;
        case LIBRVK_TAX_VAT118:
        case LIBRVK_TAX_VAT120:
            return 2;
        case LIBRVK_TAX_VAT110:
            return 3;
        case LIBRVK_TAX_VAT0:
            return 4;
        case LIBRVK_TAX_NO:
            return 5;
        default:
            throw refused(L"Счетчики для разреза \"Ставка НДС\" со значением <%u> не поддерживается", value);
        }
    case LIBRVK_UCL_PRODUCT_TYPE:
    case LIBRVK_UCL_PAYMENT_METHOD:
    case LIBRVK_UCL_USER_3:
    case LIBRVK_UCL_USER_4:
    case LIBRVK_UCL_USER_5:
    case LIBRVK_UCL_USER_6:
        if (value >= 1 && value <= 32)
            return static_cast<int>(value) - 1;
        if (kind == LIBRVK_UCL_PRODUCT_TYPE)
            throw refused(L"Счетчики для разреза \"Признак предмета расчета\" со значением <%u> не поддерживается",
                          value);
        if (kind == LIBRVK_UCL_PAYMENT_METHOD)
            throw refused(L"Счетчики для разреза \"Признак способа расчета\" со значением <%u> не поддерживается",
                          value);
        throw refused(L"Счетчики для пользовательского параметра №%d со значением <%u> не поддерживается",
                      static_cast<int>(tagOfKind(kind)), value);
    default:
        throw refused(L"Неизвестный разрез");
    }
}

std::uint32_t Orbek50UniversalCounters::valueIndex(int n, std::uint32_t value, bool quantities) const
{
    const Layer &layer = layers[static_cast<std::size_t>(n)];
    const int number = n + 1;
    if (layer.kind == LIBRVK_UCL_UNUSED) {
        if (value != 0)
            throw refused(L"Счетчики для разреза №%d не ведутся", number);
        return 0;
    }
    const std::uint32_t counted = quantities ? CALC_QUANTITIES : CALC_SUMS;
    const std::uint32_t others = quantities ? CALC_QUANTITIES_OTHERS : CALC_SUMS_OTHERS;
    if (value == 0) {
        if (layer.flags & counted)
            throw refused(L"Значение разреза №%d не передано", number);
        return 0;
    }
    if (!(layer.flags & counted))
        throw refused(quantities ? L"Количественный счетчик для разреза №%d не ведется"
                                 : L"Суммовой счетчик для разреза №%d не ведется",
                      number);
    if (value == OTHERS) {
        if (!(layer.flags & others))
            throw refused(quantities ? L"Количественный счетчик для разреза №%d со значением \"прочие\" не ведется"
                                     : L"Суммовой счетчик для разреза №%d со значением \"прочие\" не ведется",
                          number);
        return static_cast<std::uint32_t>(std::popcount(layer.mask));
    }
    const int bit = valueBit(layer.kind, value);
    if (!(layer.mask & (1u << bit)))
        throw refused(L"Счетчик для разреза №%d со значением <%u> не ведется", number, value);
    return static_cast<std::uint32_t>(std::popcount(layer.mask & ((1u << bit) - 1u)));
}

std::uint32_t Orbek50UniversalCounters::cell(const std::array<std::uint32_t, 4> &values, bool quantities) const
{
    if (values[0] == 0 && values[1] == 0 && values[2] == 0 && values[3] == 0)
        throw refused(L"Не задано значение ни одного разреза");
    std::uint32_t result = 0;
    for (int n = 0; n < 4; ++n) {
        const std::uint32_t index = valueIndex(n, values[static_cast<std::size_t>(n)], quantities);
        const Layer &layer = layers[static_cast<std::size_t>(n)];
        std::uint32_t radix = 1;
        if (n > 0 && (layer.flags & (quantities ? CALC_QUANTITIES : CALC_SUMS)))
            radix = static_cast<std::uint32_t>(std::popcount(layer.mask)) +
                    ((layer.flags & (CALC_SUMS_OTHERS | CALC_QUANTITIES_OTHERS)) ? 1 : 0);
        result = result * radix + index;
    }
    return result;
}

Utils::Number Orbek50UniversalCounters::sumAt(std::uint32_t cell) const
{
    const std::uint64_t millionths = Orbek50FnAnswer(memory).integer(8ull * cell, 8);
    return Utils::Number(static_cast<unsigned long long>(millionths)) / Utils::Number(1000000);
}

std::uint32_t Orbek50UniversalCounters::quantityAt(std::uint32_t cell) const
{
    return static_cast<std::uint32_t>(Orbek50FnAnswer(memory).integer(state.sumsMemory + 4ull * cell, 4));
}

}
