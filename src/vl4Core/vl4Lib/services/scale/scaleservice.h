#pragma once

#include "services/scale/iscaleservice.h"

#include <QJSValue>
#include <QString>

// Weighing scales. Does nothing in this edition: its slots ignore their
// arguments and its signal is never emitted.
class ScaleService : public IScaleService
{
    Q_OBJECT
public:
    explicit ScaleService(QObject* parent = nullptr);

signals:
    void testScaleChanged();

public slots:
    void run() override;
    void stop() override;
    void edit(QString uuid, QJSValue cb);
    void add();
    void save(bool needCheck, QJSValue cb);
    void remove(QString uuid, QJSValue cb);
};
