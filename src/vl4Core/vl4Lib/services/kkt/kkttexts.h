/*
 * Holds the Russian source texts of the fiscal register service, a lookup that translates them and
 * a formatter for amounts. The constants are plain pointers to untranslated text: a caller passes
 * one through tr() first and then fills its numbered places, because the translator looks the text
 * up with its places still in it. Many constants are fragments that go into the places of others,
 * so their case, gender and closing punctuation must suit the sentence around them.
 */
#pragma once

#include <QCoreApplication>
#include <QString>

// The user texts of the fiscal register service, in one place. Each passes
// through the translator (context "Kkt::Service") when it is used.
namespace KktTexts {

// Start.
inline constexpr const char* LoadFailed = "Неудалось прочитать настройки ККТ: %1";
inline constexpr const char* QueueDeviceGone = "Задание \"%1\" не выполнено: ККТ удалена";
// A bracketed addition to another text, not a message of its own.
inline constexpr const char* OfReceipt = "(чек %1)";
inline constexpr const char* SaleRefused = "Чек не может быть зарегистрирован";
// One text serves price, quantity and sum, so it names the position but not which of the three was
// negative.
inline constexpr const char* NegativePosition = "Отрицательная цена, количество или сумма позиции \"%1\"";
inline constexpr const char* NegativePayment = "Отрицательная сумма оплаты";
inline constexpr const char* TaskCancelled = "Задание отменено";
inline constexpr const char* CancelledBy = "Отменено пользователем: %1";
inline constexpr const char* CancelReasonMissing = "Укажите причину отмены";
inline constexpr const char* CancelFailed = "Не удалось отменить задание";
// Unlike CancelFailed, this gives the reason: the register already has the task, so cancelling it
// on the terminal would not stop it.
inline constexpr const char* AlreadySent = "Задание уже передано ККТ, отменить его нельзя";

// A task whose outcome on the register was not known: what the register said.
inline constexpr const char* CheckRegister = "Проверьте кассу";
// The form with a detail after the colon; CheckRegister is the one without.
inline constexpr const char* CheckRegisterOf = "Проверьте кассу: %1";
// Goes into the receipt places of the texts below: with order 5, ReceiptStored becomes "Нельзя
// пробить чек заказа №5 снова: он уже зарегистрирован на ККТ". Those texts use masculine forms
// that agree with "чек", so a name built on a word of another gender would break them.
inline constexpr const char* ReceiptNamed = "чек заказа №%1";
inline constexpr const char* ReceiptUnnamed = "чек %1";
inline constexpr const char* OfTaskRow = "(задача %1)";
// The reasons from here on are parts of a sentence without a final stop, so that they can stand
// before the colon or dash of LookForDocument and LookForLateDocument.
inline constexpr const char* ReasonMade = "ККТ сделала документ задания";
inline constexpr const char* ReasonNotMade = "ККТ не получала задание";
// Three different gaps in knowledge: here the register was asked and gave no answer,
// ReasonNoCounter is for a register that does not report its last document at all, and
// ReasonCounterUnknown is for a missing number from before the task was sent, which leaves nothing
// to compare with.
inline constexpr const char* ReasonNoAnswer = "ККТ не ответила, какой документ у неё последний";
inline constexpr const char* ReasonOpenDocument = "на ККТ открыт документ";
inline constexpr const char* ReasonNoCounter = "касса не сообщает, какой документ последний";
inline constexpr const char* ReasonCounterUnknown = "номер документа ККТ до отправки задания не известен";
// For example, 120 before the task was sent and 118 now.
inline constexpr const char* ReasonCounterBack = "номер последнего документа ККТ меньше, чем до отправки задания";
// For example, 120 before and 122 now: two documents were made, so the last one alone does not
// settle which belongs to the task.
inline constexpr const char* ReasonMoreDocuments = "после отправки задания на ККТ сделано больше одного документа";
inline constexpr const char* ReasonOtherDocument = "последний документ ККТ не совпадает с заданием";
// Here the document is already recorded for another task, whereas ReasonOtherDocument says that
// its content does not match.
inline constexpr const char* ReasonStoredElsewhere = "последний документ ККТ уже записан для другого задания";
// No answer does not prove that nothing was printed, since the request may still reach the
// register.
inline constexpr const char* ReasonMayStillRun = "касса не ответила; задание могло дойти до ККТ позже";
// A matching kind and total is not proof: another terminal may have made a document with the same
// ones.
inline constexpr const char* ReasonKindAndTotalOnly =
    "касса сообщает о последнем документе только вид и сумму, а такой же документ мог пробить другой терминал";
inline constexpr const char* ReasonContentUnknown = "касса не сообщает, что в её последнем документе";
// The sale identifier in the document decides here: it is the only one made since sending, and it
// names another sale.
inline constexpr const char* ReasonOtherSale =
    "единственный документ ККТ после отправки задания сделан для другой продажи (его идентификатор продажи другой)";
// A closer match than ReasonKindAndTotalOnly, as positions, payment and cashier agree too, yet
// still no proof without the sale's identifier.
inline constexpr const char* ReasonNotNamed =
    "в последнем документе ККТ те же позиции, оплата и кассир, но касса не сообщает, для какой продажи он сделан, "
    "а такой же чек мог пробить другой терминал";
// With several documents, exactly one naming the sale would be needed; this text covers none of
// them doing so and ReasonSeveralNamed more than one.
inline constexpr const char* ReasonNoneNamed =
    "после отправки задания на ККТ сделано несколько документов, и ни один не сделан для этой продажи";
inline constexpr const char* ReasonSeveralNamed =
    "после отправки задания на ККТ сделано несколько документов для этой продажи";
// A flag whose person looks for the receipt's own document on the register:
// %1 the reason, %2 the receipt ("чек заказа №5"); the same for a request that
// may reach the register later.
inline constexpr const char* LookForDocument = "%1: проверьте, есть ли на кассе %2";
// Adds "before repeating" to the request, because a look at the register too early could miss a
// document that is still to come.
inline constexpr const char* LookForLateDocument = "%1 — проверьте, есть ли на кассе %2, прежде чем повторять";
inline constexpr const char* SentAgain = "Задание не дошло до ККТ и отправлено снова";
inline constexpr const char* NeedsCheckRefused = "Исход задания на ККТ не известен: проверьте кассу";
// This wait ends when the register tells its last document; WaitsForResend is the wait for another
// task that was sent again.
inline constexpr const char* WaitsForQuestion = "Задание ждёт, пока ККТ сообщит свой последний документ";
inline constexpr const char* WaitsForResend = "Задание ждёт, пока ККТ выполнит задание, отправленное на неё снова";
inline constexpr const char* TaskUnreadable = "задание в очереди не прочитано";
// %1 what could not be read.
inline constexpr const char* ContextUnreadable = "данные задания в очереди не прочитаны (%1)";
inline constexpr const char* StoreFull = "Память терминала заполнена";
// Tells the user not to repeat the task, since the register has carried it out and only the
// terminal's record of the answer is outstanding; a repeat could make a second document.
inline constexpr const char* StoreFullDone =
    "ККТ выполнила задание (%1), но терминал не смог записать её ответ: он сохранён и будет записан, как только "
    "освободится место. Не повторяйте задание";
// A journal row an earlier run left open that nothing else ends: the
// register's answer to it was never written.
inline constexpr const char* JournalLeftOpen =
    "Программа остановилась, не записав ответ ККТ на задание: его исход не известен, проверьте кассу";
// For a receipt whose fiscal result is still open. ReceiptStored is the refusal once the
// registration is known.
inline constexpr const char* ReceiptPending =
    "Нельзя пробить %1 снова: он уже передан на ККТ, и его фискальный итог ещё не записан или не известен";
// A task the store could not queue: it never reached the register.
inline constexpr const char* SaleNotQueued = "Чек не отправлен на ККТ: не сохранено — продайте снова";
// Asks to repeat the task, where SaleNotQueued asks to sell again.
inline constexpr const char* TaskNotQueued = "Задание не отправлено на ККТ: не сохранено — повторите его";
inline constexpr const char* ReceiptStored = "Нельзя пробить %1 снова: он уже зарегистрирован на ККТ";
// The outcome of the repetition is unknown, so the user is sent to the register;
// RepetitionSentAgain only says that the task has gone out again.
inline constexpr const char* RepetitionPending =
    "Задача уже повторяется, и исход повтора ещё не известен: проверьте кассу";
inline constexpr const char* RepetitionSentAgain = "Задание уже отправлено на ККТ снова";
// A receipt's journal row that another execution of its sale registered or
// handed to the register (its fiscal record is stored, or its outcome is being
// checked), and the refusal of its repetition; %1 names the receipt.
inline constexpr const char* ReceiptDoneElsewhere = "%1 зарегистрирован другим заданием, это задание не повторяется";
inline constexpr const char* ReceiptCheckElsewhere =
    "%1 передан на ККТ другим заданием, его исход проверяется: это задание не повторяется";
inline constexpr const char* RepeatReceiptStored = "Нельзя повторить: %1 уже зарегистрирован на ККТ";
// Without the sale's receipt on the terminal there is nothing to compare a repetition with, so the
// user is sent back to the order.
inline constexpr const char* RepeatSaleUnlinked =
    "Нельзя повторить: чек этой продажи не найден на терминале; проведите чек заново из заказа";
inline constexpr const char* CheckResolved = "Проверено: %1";
// The third place is the user who decided. A translation may reorder the places but must keep
// their numbers.
inline constexpr const char* CheckDecidedBy = "%1; %2 (пользователь %3)";
// The two opposite findings of a person's check: the document is on the register, or it is not.
inline constexpr const char* CheckDocumentMade = "Документ на кассе есть";
inline constexpr const char* CheckNoDocument = "Документа на кассе нет";
// What a register's fiscal data may show wrong.
inline constexpr const char* TotalUnreadable = "итог ККТ не прочитан";
// The register's total comes first: 1270.35 against 1270.00 reads "итог ККТ 1270.35 не равен итогу
// чека 1270.00".
inline constexpr const char* TotalDiffers = "итог ККТ %1 не равен итогу чека %2";
inline constexpr const char* NumberMissing = "ККТ не сообщила номер документа";
// "Not greater" includes equal: 120 after 120 is reported here, just as 119 after 120 is.
inline constexpr const char* NumberBack = "номер документа ККТ %1 не больше прежнего %2";
// For example, 125 where 121 was expected, which leaves a gap in the numbering.
inline constexpr const char* NumberJumps = "номер документа ККТ %1 больше ожидаемого %2";
// The differing fiscal sign is what tells this apart from the same receipt being recorded twice.
inline constexpr const char* NumberTaken = "под номером документа ККТ %1 уже записан другой чек с другим ФП";
// A record kept on the terminal until a person finds it on the register:
// %1 the receipt ("чек заказа №5"), %2 the document's number, %3 its sign.
inline constexpr const char* HeldRecord =
    "проверьте, есть ли на кассе %1 — документ №%2, ФП %3; до тех пор запись чека не отправляется в облако";
inline constexpr const char* SignMissing = "нет фискального признака";
// The sign is present but malformed, and is quoted as received; SignMissing is for none at all.
inline constexpr const char* SignWrong = "фискальный признак \"%1\" не по форме";
inline constexpr const char* RegisterNumberWrong = "регистрационный номер ККТ \"%1\" не из 16 цифр";
inline constexpr const char* FnNumberWrong = "номер фискального накопителя \"%1\" не из 16 цифр";
// Names the document as a whole, whereas NumberTaken speaks of its number and sign.
inline constexpr const char* StoredForOther = "документ %1 уже записан для другого чека";
inline constexpr const char* CheckNotFound = "Задание для проверки не найдено";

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
// Carries the cause in brackets; SyncFailed and SyncFailedCheck are the forms without one.
inline constexpr const char* SyncFailedPush = "Не удалось синхронизировать время(%1).Проверьте ККТ.";
inline constexpr const char* SyncFailed = "Не удалось синхронизировать время";
inline constexpr const char* SyncFailedCheck = "Не удалось синхронизировать время. Проверьте ККТ.";
inline constexpr const char* WrongTime = "Время на ККТ '%1' неправильное";
inline constexpr const char* CloseShiftFirst = "Закройте смену на ККТ и синхронизируйте время";
inline constexpr const char* AskSync = "Синхронизировать время?";
inline constexpr const char* SerialChanged = "Изменился заводской номер для ККТ: '%1'";
// The line break puts the old and the new serial number on separate lines, old one first.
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
inline constexpr const char* NoFileChosen = "Файл не выбран";
// A Qt file dialog splits the filters at ";;" and reads the patterns from the brackets, so a
// translation must leave both intact.
inline constexpr const char* FileFilters = "JSON файлы (*.json);;TXT файлы (*.txt);;Все файлы (*)";
// Ends in a colon and a space because the detail is appended rather than put into a place; the
// same holds for BadJson.
inline constexpr const char* CannotOpen = "Не удалось открыть файл: ";
inline constexpr const char* FileTooLarge = "Файл заданий больше %1 МБ";
inline constexpr const char* BadJson = "Ошибка парсинга JSON: ";
inline constexpr const char* TaskFailed = "Не удалось выполнить задание";
// The error code comes first and the task second, the reverse of what the order of the words in a
// log line might suggest.
inline constexpr const char* TaskErrorCode = "Код ошибки: %1 (Задание %2) ";
inline constexpr const char* Progress = "Выполнено %1 из %2 заданий";
inline constexpr const char* TaskSkipped = "Задание %1 пропущено";
// Counts by line of the file, where TaskSkipped counts by task.
inline constexpr const char* LineSkipped = "Строка %1 пропущена";
inline constexpr const char* NotAnObject = "задание должно быть объектом JSON";

// Repetition.
inline constexpr const char* TaskNotFound = "Задача не найдена";
inline constexpr const char* RepeatFailed = "Не удалось повторить задачу";
// The task is done, so a repeat would print another document. AlreadyRepeating refuses for a
// repeat that is still under way.
inline constexpr const char* AlreadyCompleted = "Задача уже выполнена, повторная отправка создала бы второй документ";
inline constexpr const char* AlreadyRepeating = "Задача уже повторяется";

// Register settings.
inline constexpr const char* SaveFailed = "Не удалось сохранить ККТ";
inline constexpr const char* CheckPassed = "ККТ на связи: тестовый документ напечатан";
// The register's message comes first, its error code second. CheckNotRun is for a check that never
// reached a register.
inline constexpr const char* CheckFailed = "ККТ не напечатала тестовый документ: %1 (код ошибки: %2)";
inline constexpr const char* CheckNotRun = "Проверка не выполнена: ККТ не найдена среди сохранённых";

// A register family (the stored number of a task or register) that no
// driver of this program knows.
inline constexpr const char* UnknownFamily = "ККТ семейства %1 неизвестна программе: её ответы и задания не читаются";

// The Russian text is itself the lookup key together with the context, so rewording a constant
// loses its translation until the translation files follow. A text without a translation comes
// back unchanged.
inline QString tr(const char* text)
{
    return QCoreApplication::translate("Kkt::Service", text);
}

// Kopecks as the register prints them: "1270.35".
inline QString money(qint64 kopecks)
{
    // Division rounds towards zero, so the sign stays with the whole roubles: -12345 gives -123
    // here and 45 as the part.
    const qint64 whole = kopecks / 100;
    // The sign is dropped before the remainder is taken, or the part would print with a minus of
    // its own.
    const qint64 part = (kopecks < 0 ? -kopecks : kopecks) % 100;
    // The minus is added by hand only when the whole part is 0, which cannot carry one: -5 gives
    // "-0.05". The part is padded to two digits, so 127005 reads "1270.05" and not "1270.5".
    return QStringLiteral("%1%2.%3")
        .arg(kopecks < 0 && whole == 0 ? QStringLiteral("-") : QString())
        .arg(whole)
        .arg(part, 2, 10, QLatin1Char('0'));
}

} // namespace KktTexts
