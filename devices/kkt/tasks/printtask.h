#pragma once

#include "devices/kkt/tasks/itask.h"

namespace Printing {
class AbstractPrintableDocument;
}

namespace Kkt {

// Prints a document on the register's tape as a non-fiscal document: as text
// lines, or rendered as one picture `pictureWidth` pixels wide.
class PrintTask : public ITask
{
public:
    PrintTask(const QSharedPointer<Printing::AbstractPrintableDocument>& doc, int width, bool text)
        : ITask(Print, true), document(doc), pictureWidth(width), asText(text)
    {
    }

    QString name() const override { return QStringLiteral("Print"); }

    QSharedPointer<Printing::AbstractPrintableDocument> document;
    int pictureWidth = 0;
    bool asText = false;
};

} // namespace Kkt
