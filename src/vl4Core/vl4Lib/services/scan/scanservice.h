#pragma once

#include "appcore/iservice.h"

// Barcode scanner input. Does nothing in this edition.
class ScanService : public IService
{
    Q_OBJECT
public:
    explicit ScanService(QObject* parent = nullptr);

public slots:
    void run() override;
    void stop() override;
};
