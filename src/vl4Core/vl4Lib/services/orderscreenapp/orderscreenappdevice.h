#pragma once

#include <QObject>

// A customer-facing order screen reached over the network. Has no behaviour in
// this edition; the order-screen service only names it in its slots.
class OrderScreenAppDevice : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};
