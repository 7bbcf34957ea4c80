/*
 * Creates a client, or rewrites the one named by its uuid, from the fields of a form. run() splits
 * the full name, lets the client-data rule judge the form, and only then loads or prepares the
 * record and saves it. A starting bonus is worked out only for a new client with a discount, where
 * startingBonus() relies on birthdayInWindow() for the birthday part. The contact and discount
 * fields are written the same way on both paths.
 */
#include "flows/createclientflow.h"

#include "entities/client.h"
#include "entities/discount.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"

#include <QRegularExpression>

VL_REGISTER_FLOW(CreateClientFlow, "create_client")

CreateClientFlow::CreateClientFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : FlowFrame(env, services, params, QStringLiteral("create_client_flow"),
                VL_FLOW_LOG("[FLOW][CREATECLIENT] status=error msg="))
{
}

// Splits on runs of blanks, so "Ivanova  Anna Petrovna" gives last, first and patronymic; a fourth
// word and later ones are dropped. Outputs without a matching word are not touched, so the caller
// must pass strings that start out empty.
void CreateClientFlow::splitName(const QString& fullname, QString* last, QString* first, QString* patronymic)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = fullname.trimmed().split(blanks, Qt::SkipEmptyParts);
    // A single word, or an empty name, goes whole into the last name.
    if (parts.size() < 2) {
        *last = fullname;
        return;
    }
    *last = parts.at(0);
    *first = parts.at(1);
    if (parts.size() > 2)
        *patronymic = parts.at(2);
}

// Tests the anniversary in each calendar year the window touches, because a window around New Year
// spans two. With today 30 December 2024 and 5 days either way, the window runs from 25 December
// 2024 to 4 January 2025; a 2 January birthday misses in 2024 and matches in 2025.
bool CreateClientFlow::birthdayInWindow(const QDate& birthDate, const QDate& today, int before, int after)
{
    // An empty or unreadable birth date arrives here as an invalid QDate and simply earns no
    // birthday bonus.
    if (!birthDate.isValid() || !today.isValid())
        return false;
    const QDate from = today.addDays(-before);
    const QDate to = today.addDays(after);
    for (int year = from.year(); year <= to.year(); ++year) {
        QDate birthday(year, birthDate.month(), birthDate.day());
        // The birth date itself is valid, so the only day that can be missing from another year is
        // 29 February.
        if (!birthday.isValid())
            birthday = QDate(year, 2, 28);
        if (birthday >= from && birthday <= to)
            return true;
    }
    return false;
}

// Adds the two bonuses: a welcome bonus of 100 and a birthday bonus of 50 give 150 inside the
// window and 100 outside it. The window is measured from the local date of this machine.
int CreateClientFlow::startingBonus(const Discount& discount, const QDate& birthDate)
{
    int bonus = discount.welcome_bonus;
    if (discount.birthday_bonus != 0
        && birthdayInWindow(birthDate, QDate::currentDate(), discount.birthday_before_days,
                            discount.birthday_after_days))
        bonus += discount.birthday_bonus;
    return bonus;
}

QFuture<QList<QJSValue>> CreateClientFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        QString last;
        QString first;
        QString patronymic;
        splitName(textParam(params.value(QStringLiteral("fullname"))), &last, &first, &patronymic);
        const qint64 time = now();

        // The rule receives a copy of all the parameters plus the split names, so params itself
        // stays as it was sent. The check comes before any read or change of the client.
        QJsonObject form = params;
        form.insert(QStringLiteral("firstName"), first);
        form.insert(QStringLiteral("lastName"), last);
        requireRule(BusinessAccessService::ClientData, form, FlowTexts::CannotCreatePlain);

        const QString uuid = textParam(params.value(QStringLiteral("uuid")));
        const int discountId = intParam(params.value(QStringLiteral("discountId")));
        const QString bornDate = textParam(params.value(QStringLiteral("bornDate")));
        Client client;
        if (!uuid.isEmpty()) {
            client = logicService->client(uuid).client().result();
            // An unknown uuid is an error and does not fall through to creating a client under
            // that uuid.
            if (client.uuid.isEmpty())
                throw TextException(FlowTexts::tr(FlowTexts::CannotCreatePlain), FlowTexts::tr(FlowTexts::ClientNotFound));
            client.updated_at = time;
        } else {
            client.id = 0;
            client.markChanged("id");
            client.uuid = newUuid();
            client.created_at = time;
            client.updated_at = time;
            // The bonus balance is set only on this path; rewriting a stored client leaves the
            // balance alone even when the discount changes.
            if (discountId != 0) {
                const Discount discount = logicService->discount(discountId).discount().result();
                client.bonus_balance =
                    startingBonus(discount, QDate::fromString(bornDate, QStringLiteral("yyyy-MM-dd")));
                client.markChanged("bonus_balance");
            }
        }
        client.firstname = first;
        client.lastname = last;
        client.patronymic = patronymic;
        client.phone_number = textParam(params.value(QStringLiteral("phone")));
        client.date_birth = bornDate;
        client.is_male = params.value(QStringLiteral("isMale")).toBool(false);
        client.email = textParam(params.value(QStringLiteral("email")));
        client.card_number = textParam(params.value(QStringLiteral("cardNumber")));
        client.comment = textParam(params.value(QStringLiteral("comment")));
        client.discount_id = discountId;
        // Every form field is marked, whether or not its value differs from the stored one.
        for (const char* field : {"firstname", "lastname", "patronymic", "phone_number", "date_birth", "is_male", "email",
                                  "card_number", "comment", "discount_id"})
            client.markChanged(field);
        tx.save(client);
        tx.signalTables({Client::staticTableName});
        return {};
    });
}
