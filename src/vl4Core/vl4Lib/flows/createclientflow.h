#pragma once

#include "flows/flowframe.h"

#include <QDate>

class Client;
class Discount;

// "create_client": records a guest client, or rewrites a stored one when
// "uuid" names it, after the client-data rule found no other client with the
// same name and birth date, phone, e-mail or card. A new client with a
// discount starts with its welcome bonus, plus its birthday bonus when the
// birthday falls in the discount's window around today.
//
// Params: "fullname" ("Last First Patronymic"), "uuid", "discountId",
// "bornDate" ("yyyy-MM-dd"), "phone", "isMale", "email", "cardNumber",
// "comment". Result: [] or (message, description).
class CreateClientFlow : public FlowFrame
{
public:
    CreateClientFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

    // Whether a birthday falls in the window from `before` days before
    // `today` to `after` days after it, both ends included: the anniversary
    // of the birth date in the window's years (29 February counts as 28
    // February in other years).
    static bool birthdayInWindow(const QDate& birthDate, const QDate& today, int before, int after);

private:
    static void splitName(const QString& fullname, QString* last, QString* first, QString* patronymic);
    // The bonuses a new client gets from the discount.
    static int startingBonus(const Discount& discount, const QDate& birthDate);
};
