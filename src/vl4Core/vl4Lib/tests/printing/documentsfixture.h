#pragma once

#include "documentlines.h"
#include "printingfixture.h"

// Documents built from the store: menu items 1 "Борщ" (department 1, "шт"),
// 2 "Сыр" (department 1, sold by weight in "кг") and 3 "Мохито"
// (department 2), recipe 9 "Острый", ingredients 5 "Сметана" (the one a
// change adds) and 6 "Лук" (the one a change removes).
class DocumentsFixture : public PrintingFixture
{
protected:
    void SetUp() override
    {
        PrintingFixture::SetUp();
        addMenu(1, QStringLiteral("Борщ"), 35000, {{"department_id", 1}, {"measurement", "шт"}});
        addMenu(2, QStringLiteral("Сыр"), 1000, {{"department_id", 1}, {"measurement", "кг"}, {"is_bulk", 1}});
        addMenu(3, QStringLiteral("Мохито"), 40000, {{"department_id", 2}, {"measurement", "шт"}});
        insertRow(QStringLiteral("recipe"), {{"id", 9}, {"uuid", "r9"}, {"name", "Острый"}, {"created_at", 1}, {"updated_at", 1}});
        insertRow(QStringLiteral("nomenclature"), {{"id", 5}, {"uuid", "n5"}, {"name", "Сметана"}, {"created_at", 1}, {"updated_at", 1}});
        insertRow(QStringLiteral("nomenclature"), {{"id", 6}, {"uuid", "n6"}, {"name", "Лук"}, {"created_at", 1}, {"updated_at", 1}});
        insertRow(QStringLiteral("recipe_change"), {{"id", 1}, {"type", "add"}, {"created_at", 1}});
        insertRow(QStringLiteral("recipe_change_to"), {{"id", 1}, {"recipe_change_id", 1}, {"nomenclature_id", 5}, {"created_at", 1}});
    }

    void addChange(const QString& item, double quantity, int price, int total, bool removed = false)
    {
        insertRow(QStringLiteral("receipt_item_recipe_change"),
                  {{"uuid", newUuid()}, {"receipt_item_uuid", item}, {"recipe_change_to_id", removed ? QVariant() : 1},
                   {"is_removed", removed ? 1 : 0}, {"removed_nomenclature_uuid", removed ? "n6" : QVariant()},
                   {"quantity", quantity}, {"price", price}, {"base_price", price}, {"total", total}, {"created_at", 1}});
    }

    // The pre-check's tips block through the service of that type, with the
    // venue's general code "10".
    void useTipService(const QString& type)
    {
        TipsConfig tips;
        tips.is_active = true;
        tips.type = type;
        tips.general_code = QStringLiteral("10");
        env->tipsConfig.setValue(tips);
    }

    // The document's lines once its init() has finished (its failure thrown).
    QStringList built(Printing::AbstractPrintableDocument& doc)
    {
        QFuture<void> ready = doc.init();
        EXPECT_TRUE(waitFor(ready));
        ready.waitForFinished();
        return documentLines(doc);
    }
};
