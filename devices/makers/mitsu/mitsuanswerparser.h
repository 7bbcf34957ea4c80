#pragma once

#include "devices/kkt/documentmarks.h"
#include "devices/kkt/ikktanswereparser.h"

#include <optional>

namespace Mitsu {

// A Mitsu register's answer to a receipt: its "xml" text (answers of the
// receipt's commands, apostrophes doubled). The first answer that holds
// "<OK CHECK=" gives CHECK (the receipt number), TOTAL (in currency units,
// turned into hundredths half up), FD (document number), FP (fiscal sign),
// SHIFT (shift number), DATE and TIME ("yyyy-MM-dd" and "HH:mm:ss" or
// "HH:mm", local time; the current time when absent). Any other answer gives
// zeros and an empty sign.
class AnswerParser : public IKktAnswereParser
{
public:
    KktFiscalResult parse(const QJsonObject& answer) override;
    // The document an answer names and whether it carries its sign, read as
    // parse reads them.
    static Kkt::DocumentMarks marksOf(const QJsonObject& answer);

    // The fiscal data of the answer that made a receipt, read from an answer
    // text (apostrophes single); nothing when the text holds no such answer
    // or its numbers cannot be read: CHECK and FD whole numbers above 0, FP a
    // fiscal sign, TOTAL a sum. Such an answer does not tell what the
    // register made.
    static std::optional<KktFiscalResult> receiptOf(const QString& text);
    // A sum as the register writes it ("rubles.kopecks") in kopecks; -1 for
    // a text that is no such sum.
    static qint64 kopecksOf(const QString& total);
};

} // namespace Mitsu
