/*
 * Gives the flows their Russian user messages as compile-time literals and turns one into a
 * QString at the moment it is needed. The constants stay raw char pointers, so a flow can hand one
 * to a helper untranslated, as DeleteKegFlow does with findKeg(), or pass it through tr() and
 * throw or return the result. The literal itself is the lookup key of the translation, so editing
 * a text here also cuts it off from its existing translations. Placeholders such as %1 survive the
 * translation and are filled afterwards with arg().
 */
#pragma once

#include <QCoreApplication>
#include <QString>

// The user texts of the order and receipt-item flows, in one place (the
// business rules' own texts are those of BusinessAccessService). Each passes through the translator when it is used.
namespace FlowTexts {

// Titles of refusals.
inline constexpr const char* CannotEditOrder = "Невозможно изменить заказ!";
// Differs from the constant above only by the missing exclamation mark. The translator sees two
// separate keys, so merging the two would change what the user reads and needs both translations
// checked.
inline constexpr const char* CannotEditOrderPlain = "Невозможно изменить заказ";
inline constexpr const char* CannotCreate = "Невозможно создать!";
inline constexpr const char* CannotRemoveOrder = "Невозможно удалить заказ!";
inline constexpr const char* CannotClearOrder = "Невозможно очистить заказ";
inline constexpr const char* CannotApplyPrice = "Невозможно применить цену";
inline constexpr const char* CannotChangeStatus = "Невозможно изменить статус";

// Orders.
inline constexpr const char* OrderNotFoundMark = "Заказ не найден!";
// The same wording without the exclamation mark, again a key of its own. Names ending in Mark hold
// the variant with the mark.
inline constexpr const char* OrderNotFound = "Заказ не найден";
inline constexpr const char* OrderNotFoundStatus = "Неудалось найти заказ";
inline constexpr const char* NoCurrentOrder = "Заказ не выбран";
inline constexpr const char* OrderDeleted = "Заказ удален";
inline constexpr const char* TableNotFound = "Стол не найден";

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
// Excludes only values below zero, so by this wording 0 is acceptable and -1 is not. The text
// above asks for more than zero and so excludes 0 as well.
inline constexpr const char* QuantityNegative = "Количество не может быть отрицательным";
inline constexpr const char* QuantityInvalid = "Неверное количество";
// %1 the largest count allowed.
inline constexpr const char* QuantityTooLarge = "Количество не может быть больше %1";
inline constexpr const char* PriceNegative = "Цена не может быть отрицательной";

// Kitchen tickets.
inline constexpr const char* NoPrinters = "Нет принтеров для печати";
inline constexpr const char* CheckPrinters = "Проверьте настройки принтеров";
// A department without a printer (and no kitchen screens): its items stay
// unsent. %1 the department's name; %2 the items' names.
inline constexpr const char* DepartmentNotSent = "Не отправлено в цех «%1»: нет принтера";
// A separate string from the one above, so its numbering starts again: it takes a single argument,
// put in place of %1.
inline constexpr const char* ItemsNotSent = "Не отправлены: %1";

// The outbox.
inline constexpr const char* OutboxFailed = "Не удалось сохранить изменения для синхронизации";

// Discounts.
inline constexpr const char* CannotApplyDiscountMark = "Невозможно применить скидку!";
inline constexpr const char* CannotApplyDiscount = "Невозможно применить скидку";
inline constexpr const char* PriceBelowMinimum = "Цена должна быть выше минимальной";
inline constexpr const char* DiscountValueInvalid = "Неверное значение скидки";
inline constexpr const char* CannotUndoDiscount = "Невозможно отменить скидку";
inline constexpr const char* CannotUndoClientDiscount = "Невозможно отменить скидку клиента";

// Table bookings.
inline constexpr const char* CannotChangeBooking = "Не удалось изменить бронирование";
inline constexpr const char* CannotDeleteBooking = "Не удалось удалить бронирование";
inline constexpr const char* CannotConfirmBooking = "Не удалось подтвердить бронирование";
inline constexpr const char* BookingNotFound = "Не найдено бронирование";
inline constexpr const char* BookingOrderNotFound = "Не найден заказ";

// Shifts.
inline constexpr const char* CannotOpenShift = "Невозможно открыть смену!";
inline constexpr const char* CannotCloseShift = "Невозможно закрыть смену";
inline constexpr const char* CannotOpenPersonalShift = "Невозможно открыть личную смену!";
inline constexpr const char* CannotClosePersonalShift = "Невозможно закрыть личную смену!";
inline constexpr const char* UserNotFoundMark = "Пользователь не найден!";
inline constexpr const char* UserNotFound = "Пользователь не найден";
inline constexpr const char* GeneralShiftOpen = "Общая смена уже открыта";
inline constexpr const char* GeneralShiftNotOpen = "Общая смена еще не открыта";
inline constexpr const char* PersonalShiftNotOpen = "Личная смена еще не открыта";

// Shift cash.
inline constexpr const char* RegisterFailed = "Ошибка ККТ";
// Needs one arg() call after tr(). Without it the user would see the characters %1 at the end of
// the sentence.
inline constexpr const char* TransactionLeftRecorded =
    "Операция на ККТ не выполнена, но запись о транзакции отменить не удалось: %1";

// Kegs.
inline constexpr const char* TapNotFound = "Кран не найден";
inline constexpr const char* TapOccupied = "К крану уже подключена кега";
// CreateKegFlow gives this when the menu position leads to a nomenclature with id 0; one that
// exists but is no keg gets the next text instead.
inline constexpr const char* NomenclatureNotFound = "Номенклатура не найден";
inline constexpr const char* NomenclatureNotKeg = "Номенклатура не является кегой";
// AttachKegFlow refuses with this before it looks up the tap or the keg, so a past time is
// reported even when those are wrong too.
inline constexpr const char* RottedAtInvalid = "Некоректный срок годности после открытия";
inline constexpr const char* TapNotFoundAttach = "Неудалось найти кран";
// Passed to findKeg() as a raw literal, so it must stay a const char* and not become an already
// translated QString.
inline constexpr const char* KegNotFoundAttach = "Неудалось найти кег";
// %1 takes a tap's name, filled in after translation so that the lookup key stays the same for
// every tap.
inline constexpr const char* KegOnTap = "Кег уже присоединина к крану %1";
inline constexpr const char* KegNotFoundSpill = "Неудалось найти кегу";
inline constexpr const char* SpillTooMuch = "Нельзя списать больше, чем осталось";
inline constexpr const char* KegVolumeNegative = "Объем кеги не может стать отрицательным";
inline constexpr const char* KegNotFoundDelete = "Не удалось найти кегу";

// Clients.
inline constexpr const char* CannotCreatePlain = "Невозможно создать";
inline constexpr const char* ClientNotFound = "Клиент не найден";

// Sign-in by PIN code: no active user has the code.
inline constexpr const char* WrongCode = "Неверный код";

// Warehouse documents.
inline constexpr const char* ProcessedBeforeClosing = "Дата проведения не может быть раньше разрешенной";
inline constexpr const char* DocDateBeforeClosing = "Входящая дата не может быть раньше разрешенной";
inline constexpr const char* UnknownDocumentType = "Неизвестный тип документа";
inline constexpr const char* DocumentNotGiven = "Не указан документ";

// Expects one of the literals above, encoded in UTF-8, which is how Qt reads the source text.
// Since the text arrives as a variable, lupdate cannot collect it from this call, and new entries
// have to reach the translation file another way.
inline QString tr(const char* text)
{
    // The context is fixed to QObject, so translations filed under another context are not found.
    // When no installed translator knows the text, Qt returns the source text itself, which leaves
    // the Russian wording as the fallback.
    return QCoreApplication::translate("QObject", text);
}

} // namespace FlowTexts
