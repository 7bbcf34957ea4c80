#pragma once

#include <QList>
#include <QString>

namespace Printing {

struct DocElement;
struct TipService;

// The tips block at the foot of a pre-check: a caption, a QR code of the tip
// page of the venue's tip service for this order (the order's tip code, else
// the venue's general code; the sum and the table as the service takes
// them), the service's name and, for most services, the code to type in by
// hand. An unknown service gives an empty link, title and hint.
class TipsQrBlock
{
public:
    TipsQrBlock(const QString& type, const QString& generalCode, const QString& tipCode, qint64 sum,
                const QString& tableName);

    // The block's document elements, in order (the caller owns them).
    QList<DocElement*> lines() const;
    QString url() const;
    QString title() const;
    bool hasCodeHint() const;
    QString codeHint() const;
    QString code() const;

    QString type;
    QString generalCode;
    QString tipCode;
    qint64 sum = 0;
    QString tableName;

private:
    const TipService* service() const;
};

} // namespace Printing
