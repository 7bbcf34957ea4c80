#pragma once

#include <QJsonValue>
#include <QString>

namespace Kkt {

// The forms of the numbers a register states about its fiscal documents,
// checked where a driver reads them: a number of another form is not the
// register's (a spoiled or misread answer) and is left unknown, never passed
// on as good data.

// A whole number of at least 0 as a JSON number (or a text of digits, as
// some registers write them); -1 for anything else (a fraction, a negative,
// a number no 53 bits hold, another type).
qint64 wholeNumber(const QJsonValue& value);
// The same of a text: its digits (blanks around them allowed); -1 otherwise.
qint64 wholeNumber(const QString& text);
// A fiscal document's number: 1 to 4294967295 (the fiscal storage counts in
// 32 bits); -1 for any other value.
qint64 documentNumber(qint64 number);
// A register's registration number or a fiscal storage's number: sixteen
// digits (blanks around them are dropped); empty for any other text.
QString registerNumber(const QString& text);
// A fiscal sign as the registers print it: one to ten digits; empty for any
// other text.
QString fiscalSign(const QString& text);

} // namespace Kkt
