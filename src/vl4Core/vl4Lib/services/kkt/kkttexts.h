#pragma once

#include <QCoreApplication>
#include <QString>

// The user texts of the fiscal register service, in one place. Each passes
// through the translator (context "Kkt::Service") when it is used.
namespace KktTexts {

// Start.
inline constexpr const char* LoadFailed = "Неудалось прочитать настройки ККТ: %1";
inline constexpr const char* Interrupted =
    "Задание \"%1\" на ККТ \"%2\" прервано перезапуском программы: проверьте ККТ, прежде чем повторять его";
inline constexpr const char* InterruptedError = "Выполнение прервано перезапуском программы; проверьте ККТ";
inline constexpr const char* QueueDeviceGone = "Задание \"%1\" не выполнено: ККТ удалена";
inline constexpr const char* OfReceipt = "(чек %1)";
inline constexpr const char* SaleRefused = "Чек не может быть зарегистрирован";
inline constexpr const char* NegativePosition = "Отрицательная цена, количество или сумма позиции \"%1\"";
inline constexpr const char* NegativePayment = "Отрицательная сумма оплаты";
inline constexpr const char* TaskCancelled = "Задание отменено";
inline constexpr const char* CancelledBy = "Отменено пользователем: %1";
inline constexpr const char* CancelReasonMissing = "Укажите причину отмены";
inline constexpr const char* CancelFailed = "Не удалось отменить задание";
inline constexpr const char* AlreadySent = "Задание уже передано ККТ, отменить его нельзя";

// Registers and legal entities.
inline constexpr const char* KktNotChosen = "ККТ не выбран";
inline constexpr const char* LegalEntityUnknown = "Юридическое лицо не найдено";
inline constexpr const char* KktNotFound = "ККТ не найден";
inline constexpr const char* DeviceNotFound = "Устройство не найдено";
inline constexpr const char* ErrorCode = "Код ошибки: %1";
inline constexpr const char* ServiceStopped = "Служба ККТ остановлена";

// Clock.
inline constexpr const char* SyncNoKkt = "Не удалось синхронизировать время. ККТ не найдена.";
inline constexpr const char* SyncFailedTitle = "Время на ККТ '%1' не синхронизировано";
inline constexpr const char* SyncDone = "Время на ККТ '%1' синхронизировано";
inline constexpr const char* SyncFailedPush = "Не удалось синхронизировать время(%1).Проверьте ККТ.";
inline constexpr const char* SyncFailed = "Не удалось синхронизировать время";
inline constexpr const char* SyncFailedCheck = "Не удалось синхронизировать время. Проверьте ККТ.";
inline constexpr const char* WrongTime = "Время на ККТ '%1' неправильное";
inline constexpr const char* CloseShiftFirst = "Закройте смену на ККТ и синхронизируйте время";
inline constexpr const char* AskSync = "Синхронизировать время?";
inline constexpr const char* SerialChanged = "Изменился заводской номер для ККТ: '%1'";
inline constexpr const char* SerialOldNew = "Старый: %1\n Новый: %2";

// Shifts, reports, diagnostics.
inline constexpr const char* OpenShiftFailed = "Не удалось открыть смену";
inline constexpr const char* CloseShiftFailed = "Не удалось закрыть смену";
inline constexpr const char* ShiftOpened = "Смена открыта";
inline constexpr const char* ShiftClosed = "Смена закрыта";
inline constexpr const char* XReportFailed = "Не удалось напечатать X-отчет";
inline constexpr const char* OfdFailed = "Не удалось выполнить диагностику ОФД";

// Mass operations.
inline constexpr const char* ChooseFile = "Выберите файл";
inline constexpr const char* FileFilters = "JSON файлы (*.json);;TXT файлы (*.txt);;Все файлы (*)";
inline constexpr const char* CannotOpen = "Не удалось открыть файл: ";
inline constexpr const char* FileTooLarge = "Файл заданий больше %1 МБ";
inline constexpr const char* BadJson = "Ошибка парсинга JSON: ";
inline constexpr const char* TaskFailed = "Не удалось выполнить задание";
inline constexpr const char* TaskErrorCode = "Код ошибки: %1 (Задание %2) ";
inline constexpr const char* Progress = "Выполнено %1 из %2 заданий";
inline constexpr const char* TaskSkipped = "Задание %1 пропущено";
inline constexpr const char* LineSkipped = "Строка %1 пропущена";
inline constexpr const char* NotAnObject = "задание должно быть объектом JSON";

// Repetition.
inline constexpr const char* TaskNotFound = "Задача не найдена";
inline constexpr const char* RepeatFailed = "Не удалось повторить задачу";
inline constexpr const char* AlreadyCompleted = "Задача уже выполнена, повторная отправка создала бы второй документ";
inline constexpr const char* AlreadyRepeating = "Задача уже повторяется";

// Register settings.
inline constexpr const char* SaveFailed = "Не удалось сохранить ККТ";
inline constexpr const char* CheckPassed = "ККТ на связи: тестовый документ напечатан";
inline constexpr const char* CheckFailed = "ККТ не напечатала тестовый документ: %1 (код ошибки: %2)";
inline constexpr const char* CheckNotRun = "Проверка не выполнена: ККТ не найдена среди сохранённых";

inline QString tr(const char* text)
{
    return QCoreApplication::translate("Kkt::Service", text);
}

} // namespace KktTexts
