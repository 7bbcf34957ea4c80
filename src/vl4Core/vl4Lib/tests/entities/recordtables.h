/*
 * Supplies the table definitions and the JSON parsing that record tests need to store records in a
 * TempStore. A test passes a table name to createRecordTable, which looks the column text up in
 * recordTableColumns and runs the CREATE TABLE statement in the store. The table must exist before
 * a record is inserted. Separately, recordJson turns a literal in the test into the object a
 * record is read from. The functions are inline so that more than one test source can include
 * them.
 */
#pragma once

#include "tempstore.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The columns of the store's record tables, as the current schema declares
// them (types and NOT NULL included), for tests that store records.
inline const QHash<QString, QString>& recordTableColumns()
{
    // Built on the first call and shared by later ones. The keys are the bare table names, without
    // quotes, and the values are pasted into the SQL as they stand. The id columns are declared
    // without PRIMARY KEY, so a NULL id stays NULL; as INTEGER PRIMARY KEY, SQLite would put a
    // generated number in its place and the record read back would differ from the one stored. The
    // declared types matter too: they set the column affinity, so a TEXT column keeps '007' where
    // an INTEGER one would store 7.
    static const QHash<QString, QString> tables = {
        {"order", "id INTEGER, uuid TEXT NOT NULL, shift_uuid TEXT, table_uuid TEXT, number TEXT, status TEXT, source TEXT, source_type TEXT, is_closed INTEGER, is_shipped INTEGER, is_printed_predcheck INTEGER, is_delivery INTEGER, is_paid INTEGER, comment TEXT, client_uuid TEXT, number_guests INTEGER, discount_id INTEGER, discount_base_percent INTEGER, discount_base_sum INTEGER, created_by INTEGER, created_at INTEGER, closed_at INTEGER, updated_at INTEGER, deleted_at INTEGER"},
        {"receipt", "id INTEGER, uuid TEXT NOT NULL, shift_uuid TEXT NOT NULL, order_uuid TEXT NOT NULL, legal_entity_uuid TEXT, taxation TEXT, type TEXT, is_fiscal INTEGER, is_printed INTEGER, is_paid INTEGER, waiting_correction INTEGER, total_amount INTEGER, reset_amount INTEGER, discount_id INTEGER, discount_amount INTEGER, discount_base_percent INTEGER, discount_base_sum INTEGER, created_by INTEGER, created_at INTEGER, closed_at INTEGER, updated_at INTEGER, deleted_at INTEGER"},
        {"receipt_item", "id INTEGER, uuid TEXT NOT NULL, receipt_uuid TEXT NOT NULL, return_uuid TEXT, nomenclature_uuid TEXT, menu_id INTEGER, recipe_id INTEGER, menu_price INTEGER, price INTEGER, recipe_price INTEGER, discount_id INTEGER, discount_amount INTEGER, discount_receipt INTEGER, quantity NUMERIC, expense_bonus INTEGER, total INTEGER, is_recipe_change BOOLEAN, is_writeoff BOOLEAN, comment TEXT, replenishment_bonus INTEGER, warehouse_writeoff_reason_uuid TEXT, in_work BOOLEAN, status TEXT, markcode TEXT, rr_status TEXT, rr_description TEXT, lmchz_status TEXT, lmchz_description TEXT, oism_status TEXT, oism_description TEXT, egais_status TEXT, egais_description TEXT, tspiot_status TEXT, tspiot_description TEXT, discount_base_percent INTEGER, discount_base_sum INTEGER, created_at INTEGER, created_by INTEGER, updated_at INTEGER, deleted_at INTEGER"},
        {"receipt_item_recipe_change", "id INTEGER, uuid TEXT, receipt_item_uuid TEXT, removed_nomenclature_uuid TEXT, removed_nomenclature_recipe_uuid TEXT, is_removed BOOLEAN, step_quantity NUMERIC, recipe_change_to_id INTEGER, price INTEGER, base_price INTEGER, discount_amount INTEGER, discount_receipt_amount INTEGER, quantity NUMERIC, total INTEGER, created_at INTEGER, updated_at INTEGER, deleted_at INTEGER"},
        {"receipt_item_status_at", "id INTEGER, uuid TEXT, receipt_item_uuid TEXT, preparing_at INTEGER, ready_at INTEGER, created_by INTEGER, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, deleted_at INTEGER"},
        {"receipt_fiscal", "id INTEGER, uuid TEXT, receipt_uuid TEXT, receipt_manual_uuid TEXT, type TEXT, kkt_doc_number INTEGER, kkt_doc_sign TEXT, kkt_receipt_number INTEGER, kkt_total INTEGER, kkt_shift_number INTEGER, created_at INTEGER, updated_at INTEGER"},
        {"receipt_payment", "id INTEGER, uuid TEXT NOT NULL, payment_type_id INTEGER NOT NULL, receipt_uuid TEXT NOT NULL, amount INTEGER, system_uuid TEXT, slip_text TEXT, created_by INTEGER, created_at INTEGER, updated_at INTEGER, deleted_at INTEGER"},
        {"shift", "id INTEGER, uuid TEXT PRIMARY KEY, parent_uuid INTEGER, type TEXT NOT NULL, number INTEGER NOT NULL, user_id INTEGER, is_fiscal INTEGER, closed_comment TEXT, closed_amount INTEGER, created_by INTEGER, created_at INTEGER NOT NULL, created_comment TEXT, created_amount INTEGER, updated_at INTEGER, closed_at INTEGERR"},
        {"shift_amount", "id INTEGER, uuid TEXT PRIMARY KEY, shift_uuid TEXT, legal_entity_id INTEGER, type TEXT NOT NULL, amount INTEGER NOT NULL, created_at INTEGER NOT NULL, updated_at INTEGER, deleted_at INTEGER"},
        {"shift_transaction", "id INTEGER, uuid TEXT PRIMARY KEY, shift_uuid TEXT NOT NULL, type TEXT NOT NULL, finance_category_id INTEGER, is_fiscal INTEGER, legal_entity_id INTEGER, payment_type_id INTEGER, amount INTEGER NOT NULL, comment TEXT, created_by INTEGER, created_at INTEGER NOT NULL, updated_at INTEGER, deleted_at INTEGER, processed_at INTEGER"},
        {"kkt_task", "uuid TEXT PRIMARY KEY, kkt_uuid TEXT NOT NULL, kkt_name TEXT NOT NULL, name TEXT NOT NULL, body TEXT NOT NULL, answer TEXT DEFAULT '{}', error_code INTEGER, error_message TEXT, is_completed NUMERIC NOT NULL, completed_at INTEGER, created_by INTEGER, created_at INTEGER NOT NULL, updated_at INTEGER"},
        {"keg", "id INTEGER, uuid TEXT NOT NULL, menu_id INTEGER, nomenclature_id INTEGER, quantity INTEGER, used_quantity INTEGER, tap_id INTEGER, markcode TEXT, rr_status TEXT, rr_description TEXT, produced_at INTEGER, opened_at INTEGER, expired_at INTEGER, rotted_at INTEGER, created_by INTEGER, created_at INTEGER, updated_at INTEGER, deleted_at INTEGER"},
        {"keg_action", "id INTEGER, uuid TEXT NOT NULL, keg_uuid TEXT NOT NULL, quantity INTEGER, type TEXT NOT NULL, receipt_item_uuid TEXT, tap_id INTEGER, created_by INTEGER, created_at INTEGER, updated_at INTEGER, deleted_at INTEGER"},
        {"menu", "id INTEGER, uuid TEXT NOT NULL, category_id INTEGER, department_id INTEGER, name TEXT NOT NULL, vat TEXT, taxation TEXT, price NUMERIC NOT NULL, min_price NUMERIC, is_bulk BOOLEAN NOT NULL, is_active BOOLEAN NOT NULL, is_free_price BOOLEAN NOT NULL, is_mod BOOLEAN, is_favorite BOOLEAN, is_stopped BOOLEAN, stopped_comment BOOLEAN, sort_position INTEGER NOT NULL, image TEXT, icon TEXT, icon_color TEXT, background_color TEXT, protein NUMERIC, fat NUMERIC, carbohydrate NUMERIC, kilocalories NUMERIC, description TEXT, compound TEXT, allergens TEXT, nomenclature_id INTEGER, favorite_by INTEGER, favorite_at INTEGER, stopped_by INTEGER, stopped_at INTEGER, max_discount_percent REAL, max_expense_bonus_percent REAL, max_replenishment_bonus_percent REAL, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, deleted_at INTEGER, measurement TEXT, measurement_code TEXT, legal_entity_uuid TEXT, kkt_payment_object_id INTEGER"},
        {"client", "id INTEGER, uuid TEXT NOT NULL, is_active INTEGER NOT NULL, firstname TEXT, lastname TEXT, patronymic TEXT, phone_number TEXT, is_male INTEGER NOT NULL, comment TEXT, bonus_balance INTEGER, total_spent INTEGER, date_birth TEXT, email TEXT, card_number TEXT, discount_id INTEGER, created_at INTEGER, updated_at INTEGER, deleted_at INTEGER"},
        {"table_booking", "uuid TEXT NOT NULL, order_uuid TEXT, number_guests INTEGER, start_at TEXT, end_at TEXT, min_order_amount INTEGER, phone_number TEXT, name TEXT, comment TEXT, created_by INTEGER, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, deleted_at TEXT"},
        {"table_booking_to_table", "uuid TEXT NOT NULL, table_booking_uuid TEXT, table_uuid TEXT, created_by INTEGER, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, deleted_at TEXT"},
        {"chz_logs", "req_id TEXT PRIMARY KEY, req_timestamp TEXT NOT NULL, code TEXT NOT NULL, inst TEXT, version TEXT, is_sync INTEGER NOT NULL"},
        {"tap", "id INTEGER, name TEXT NOT NULL, created_by INTEGER, created_at TEXT, updated_at INTEGER, deleted_at INTEGER"},
    };
    // The reference stays valid for the rest of the program because the hash is static; callers
    // cannot change it.
    return tables;
}

// Creates one record table in the store; tables keyed by uuid replace a row
// whose uuid is stored again, as the store's tables do.
inline void createRecordTable(const TempStore& store, const QString& table)
{
    // A name missing from the hash gives an empty text, which leaves empty parentheses and so a
    // syntax error in SQLite. A new record class therefore needs its entry above before its table
    // can be created.
    const QString columns = recordTableColumns().value(table);
    // The uuid column is found by text, either at the very start, as in kkt_task, or after a
    // comma, as in order. The comma and space before the name and the space after it keep
    // shift_uuid or receipt_uuid from matching. Tables without a column of exactly that name, such
    // as tap and chz_logs, get no constraint, since naming a missing column would make CREATE
    // TABLE fail. Where uuid is already a PRIMARY KEY, as in shift, the clause still matters: by
    // default a repeated key makes the insert fail.
    const QString unique = columns.startsWith(QLatin1String("uuid")) || columns.contains(QLatin1String(", uuid "))
        ? QStringLiteral(", UNIQUE (uuid) ON CONFLICT REPLACE")
        : QString();
    // The backticks are needed because order is an SQL keyword. There is no IF NOT EXISTS, so a
    // table can be created only once in a store. The constraint text brings its own leading comma
    // and can be empty, which is why no comma stands between the last two places.
    store.exec(QStringLiteral("CREATE TABLE `%1` (%2%3)").arg(table, columns, unique));
}

// A record's JSON object from a test's text; a text that is not JSON fails the test.
inline QJsonObject recordJson(const char* text)
{
    // Filled in by fromJson on success as well as on failure, so it can be checked without looking
    // at the document first.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    // The check does not stop the test: after a parse error the document is null and the caller
    // goes on with an empty object. A text that is valid JSON but no object, such as [1], passes
    // this check and also gives an empty object.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}
