/*
 * Reads the order screen's images, turns them into JSON within the query callback and hands the
 * finished array to a continuation that emits it, so no database object leaves the callback.
 */
#include "models/promoimagemodel.h"

#include "api/asyncsqlquery.h"
#include "devices/shared/continuation.h"
#include "entities/promoimage.h"

#include <QJsonArray>
#include <QSqlQuery>

PromoImageModel::PromoImageModel(QObject* parent) : QObject(parent)
{
}

QFuture<void> PromoImageModel::update()
{
    return vl::then(AsyncSQLQuery::read(QStringLiteral("SELECT * FROM `promo_image` WHERE is_order_screen = 1;"), {},
                        [](QSqlQuery& query) {
                            QJsonArray images;
                            // An executed query stands before its first record, so next() is
                            // needed for the first row too. With no rows the array stays empty and
                            // the signal is still emitted.
                            while (query.next()) {
                                PromoImage image;
                                image.fromQuery(query);
                                if (image.isValid())
                                    images.append(image.toJson());
                            }
                            return images;
                        }),
        [this](const QJsonArray& images) {
            emit updated(QJsonObject{{QStringLiteral("promo_images"), images}});
        });
}
