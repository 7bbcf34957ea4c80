#pragma once

#include "appcore/iservice.h"

// Marking documents. Does nothing in this edition.
class DocsInBoxMarkingService : public IService
{
    Q_OBJECT
public:
    explicit DocsInBoxMarkingService(QObject* parent = nullptr);

public slots:
    void run() override;
    void stop() override;
};
