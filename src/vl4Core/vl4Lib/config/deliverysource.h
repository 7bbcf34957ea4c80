#pragma once

#include <QString>

// One delivery source of the "delivery-config" section.
struct DeliverySource {
    QString title;
    QString image;
    QString source;
    bool is_active = false;
};
