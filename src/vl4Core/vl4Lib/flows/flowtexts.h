#pragma once

#include <QCoreApplication>
#include <QString>

// The user texts of the order and receipt-item flows, in one place (the
// business rules' own texts are those of BusinessAccessService). Each passes through the translator when it is used.
namespace FlowTexts {

// Titles of refusals.
inline constexpr const char* CannotEditOrder = "Невозможно изменить заказ!";
inline constexpr const char* CannotEditOrderPlain = "Невозможно изменить заказ";
inline constexpr const char* CannotCreate = "Невозможно создать!";
inline constexpr const char* CannotRemoveOrder = "Невозможно удалить заказ!";
inline constexpr const char* CannotClearOrder = "Невозможно очистить заказ";
inline constexpr const char* CannotApplyPrice = "Невозможно применить цену";
inline constexpr const char* CannotChangeStatus = "Невозможно изменить статус";

// Orders.
inline constexpr const char* OrderNotFoundMark = "Заказ не найден!";
inline constexpr const char* OrderNotFound = "Заказ не найден";
inline constexpr const char* OrderNotFoundStatus = "Неудалось найти заказ";
inline constexpr const char* NoCurrentOrder = "Заказ не выбран";
inline constexpr const char* OrderDeleted = "Заказ удален";

// Receipt items.
inline constexpr const char* MenuNotFound = "Позиция меню не найдена";
inline constexpr const char* MenuStopped = "Позиция меню в стоп-листе";
inline constexpr const char* KegNotGiven = "Не указана кега";
inline constexpr const char* KegOfTapNotFound = "Кег привязанная к крану не найдена";
inline constexpr const char* KegVolumeExceeded = "Объем больше, чем осталось в кеге";
inline constexpr const char* KegExpired = "Истек срок годности";
inline constexpr const char* KegNotFound = "Кега не найдена";
inline constexpr const char* FreePriceBelowMinimum = "Свободная цена должна быть выше минимальной";
inline constexpr const char* FreePriceZero = "Свободная цена не может быть нулевой";
inline constexpr const char* ItemsNotFound = "Не найдены позиции";
inline constexpr const char* NoItemsToRaise = "Нет позиций для увеличения";
inline constexpr const char* NoItemsToLower = "Нет позиций для уменьшения";
inline constexpr const char* ItemNotFound = "Позиция не найдена";
inline constexpr const char* LogicError = "Ошибка логики приложения";
inline constexpr const char* QuantityZero = "Количество должно быть больше нуля";
inline constexpr const char* QuantityNegative = "Количество не может быть отрицательным";
inline constexpr const char* PriceNegative = "Цена не может быть отрицательной";

// Kitchen tickets.
inline constexpr const char* NoPrinters = "Нет принтеров для печати";
inline constexpr const char* CheckPrinters = "Проверьте настройки принтеров";

// The outbox.
inline constexpr const char* OutboxFailed = "Не удалось сохранить изменения для синхронизации";

inline QString tr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

} // namespace FlowTexts
