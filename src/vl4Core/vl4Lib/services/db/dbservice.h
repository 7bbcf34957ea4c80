#pragma once

#include "appcore/iservice.h"

// Owner of the local store "point.db". run() compacts the store and brings
// its schema up to date; on failure it logs, tells the user and throws
// AppException, which the caller (program start) turns into a non-zero exit.
class DBService : public IService
{
    Q_OBJECT
public:
    explicit DBService(QObject* parent = nullptr);
    ~DBService() override;

public slots:
    void run() override;
    void stop() override;
};
