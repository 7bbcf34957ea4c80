#pragma once

#include "services/docsinbox/idocsinboxegaisservice.h"

// EGAIS documents. Does nothing in this edition.
class DocsInBoxEgaisService : public IDocsInBoxEgaisService
{
    Q_OBJECT
public:
    explicit DocsInBoxEgaisService(QObject* parent = nullptr);

public slots:
    void run() override;
    void stop() override;
};
