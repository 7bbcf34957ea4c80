/*
 * Feeds small SQL texts to the two static helpers of SqlScript and compares the results with
 * literal expectations, needing no database.
 */
#include "services/db/migrations/sqlscript.h"

#include <gtest/gtest.h>

TEST(SqlScript, SplitsOnSemicolonsOutsideQuotesAndComments)
{
    struct Case {
        QString text;
        QStringList statements;
    };
    // A comment becomes one space, so the text around the block comment keeps three spaces before
    // the plus sign. Empty pieces, as from the doubled semicolon, yield no statement, and an
    // unclosed quote runs to the end of the text.
    const QList<Case> cases = {
        {QStringLiteral("-- head; note\nCREATE TABLE a (x);\n\n  DROP TABLE b  ;;"),
         {QStringLiteral("CREATE TABLE a (x)"), QStringLiteral("DROP TABLE b")}},
        {QStringLiteral("INSERT INTO t VALUES ('a;b', 'it''s;');SELECT \"c;d\", `e;f`, [g;h]"),
         {QStringLiteral("INSERT INTO t VALUES ('a;b', 'it''s;')"), QStringLiteral("SELECT \"c;d\", `e;f`, [g;h]")}},
        {QStringLiteral("SELECT 1 /* a; b */ + 2; SELECT '--not a comment'"),
         {QStringLiteral("SELECT 1   + 2"), QStringLiteral("SELECT '--not a comment'")}},
        {QStringLiteral("SELECT 'unterminated; text"), {QStringLiteral("SELECT 'unterminated; text")}},
        {QStringLiteral("  -- only a comment\n"), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlScript::statements(c.text), c.statements) << c.text.toStdString();
}

TEST(SqlScript, NamesTheCreatedTable)
{
    EXPECT_EQ(SqlScript::createdTable(QStringLiteral("CREATE TABLE IF NOT EXISTS `order` (id INTEGER)")),
              QStringLiteral("order"));
    EXPECT_EQ(SqlScript::createdTable(QStringLiteral("create table kkt (uuid TEXT)")), QStringLiteral("kkt"));
    // A statement that creates nothing gives an empty name.
    EXPECT_EQ(SqlScript::createdTable(QStringLiteral("DROP TABLE kkt")), QString());
}
