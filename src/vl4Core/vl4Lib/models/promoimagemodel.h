#pragma once

#include <QFuture>
#include <QJsonObject>
#include <QObject>

// Publishes the promotional images of the order screen (table "promo_image")
// as one JSON object per load; it keeps no rows.
class PromoImageModel : public QObject
{
    Q_OBJECT

public:
    explicit PromoImageModel(QObject* parent = nullptr);

public slots:
    // Loads the images whose is_order_screen is 1 and emits `updated` with
    // {"promo_images": [image JSON, ...]} (rows without a uuid left out), on the
    // thread that ran the query. A failed query emits nothing, logs nothing and
    // stays in the returned future.
    QFuture<void> update();

signals:
    void updated(QJsonObject images);
};
