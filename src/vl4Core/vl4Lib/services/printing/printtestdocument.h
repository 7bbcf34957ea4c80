#pragma once

#include "devices/printing/documents/abstractprintabledocument.h"

class AppEnv;

namespace Printing {

// The test page (document kind 255): the program's version and the venue
// it is set up for, so that the staff see the printer works for the right
// venue.
class PrintTestDocument : public AbstractPrintableDocument
{
public:
    explicit PrintTestDocument(AppEnv* env);
    // Builds at once; never fails.
    QFuture<void> init() override;

private:
    AppEnv* m_env;
};

} // namespace Printing
