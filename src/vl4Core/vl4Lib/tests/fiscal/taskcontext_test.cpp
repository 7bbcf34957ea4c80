// What a fiscal task carries beside the task, in its stored form: read and
// written back unchanged (keys it does not know too), and a stored text that
// cannot be read is an error that names what, never a crash or a guess.

#include <gtest/gtest.h>

#include "services/kkt/taskcontext.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Kkt::TaskContext;

// Parse errors are dropped here: text that is not a JSON object gives an empty object, so a typo
// in a table row would compare as {}. Comparing objects rather than texts leaves key order and
// spacing out of the check.
QJsonObject objectOf(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

TEST(TaskContextCodec, AStoredContextReadsIntoItsFieldsAndWritesBackUnchanged)
{
    const struct
    {
        const char* name;
        const char* text;
        TaskContext expected;
    } cases[] = {
        {"nothing", "{}", {}},
        {"a sale as the fiscal service queues it",
         R"({"handler":"receipt_fiscal","receipt_uuid":"r-1","fiscal_type":"sell","total":85001,"receipt_number":"17",)"
         R"("family":2,"kkt_uuid":"k-1"})",
         [] {
             TaskContext c;
             // The handler stands in the JSON as a plain string, so handlersListed keeps its
             // default and the name is written back as a string, not as an array of one.
             c.handlers = {"receipt_fiscal"};
             c.receiptUuid = "r-1";
             c.fiscalType = "sell";
             c.total = 85001;
             c.receiptNumber = "17";
             c.family = 2;
             c.deviceUuid = "k-1";
             return c;
         }()},
        {"a repetition of a failed sale, with what its run learnt",
         R"({"handler":["repeat","receipt_fiscal"],"receipt_uuid":"r-2","journal_uuid":"j-1","family":0,)"
         R"("doc_before":41,"run_journal_uuid":"j-2"})",
         [] {
             TaskContext c;
             c.handlers = {"repeat", "receipt_fiscal"};
             c.handlersListed = true;
             c.receiptUuid = "r-2";
             // Two journal keys must not be mixed up: journal_uuid fills this field,
             // run_journal_uuid fills runJournalUuid below.
             c.repeatedJournalUuid = "j-1";
             // A stored zero is a value: it has to come back as "family":0, while the empty
             // context of the first case writes no family key at all.
             c.family = 0;
             c.docBefore = 41;
             c.runJournalUuid = "j-2";
             return c;
         }()},
        {"a list of one handler stays a list", R"({"handler":["repeat"]})",
         [] {
             TaskContext c;
             c.handlers = {"repeat"};
             c.handlersListed = true;
             return c;
         }()},
        {"keys of another version are kept as they came", R"({"receipt_uuid":"r-3","note":{"a":[1,2]},"total":0})",
         [] {
             TaskContext c;
             c.receiptUuid = "r-3";
             c.total = 0;
             // Only the unknown key lands in others; receipt_uuid and total go to their own
             // fields.
             c.others = objectOf(R"({"note":{"a":[1,2]}})");
             return c;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts non-empty, so the check below passes only if fromText clears the error on
        // success.
        QString error = "unset";
        const TaskContext read = TaskContext::fromText(c.text, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(read, c.expected);
        EXPECT_EQ(read.toJson(), objectOf(c.text));
        // A second trip, through the text form this time: what toText writes must read back to an
        // equal context.
        EXPECT_EQ(TaskContext::fromText(read.toText()), read);
    }
}

TEST(TaskContextCodec, AStoredContextThatCannotBeReadIsAnErrorAndLosesNothingItHolds)
{
    const struct
    {
        const char* name;
        const char* text;
        // Matched as a part of the message, so the bare "not" of the third case accepts either
        // wording used by the two before it.
        const char* named; // what the error names
        const char* kept;  // what it writes back (null: nothing can be kept)
        const char* receipt;
    } cases[] = {
        {"cut short", R"({"receipt_uuid":"r-1","tot)", "not JSON", nullptr, ""},
        {"not an object", R"(["receipt_uuid","r-1"])", "not a JSON object", nullptr, ""},
        {"a text", R"("r-1")", "not", nullptr, ""},
        {"a receipt that is a number", R"({"receipt_uuid":5,"fiscal_type":"sell"})", "receipt_uuid",
         R"({"receipt_uuid":5,"fiscal_type":"sell"})", ""},
        {"a total in words", R"({"receipt_uuid":"r-1","total":"850"})", "total", R"({"receipt_uuid":"r-1","total":"850"})",
         "r-1"},
        {"a counter with a fraction", R"({"doc_before":4.5})", "doc_before", R"({"doc_before":4.5})", ""},
        {"a handler list with a number", R"({"handler":["repeat",7]})", "handler", R"({"handler":["repeat",7]})", ""},
        {"a handler that is an object", R"({"handler":{"name":"x"},"family":1})", "handler",
         R"({"handler":{"name":"x"},"family":1})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const TaskContext read = TaskContext::fromText(c.text, &error);
        EXPECT_TRUE(error.contains(QLatin1String(c.named))) << error.toStdString();
        // One bad key does not cost the others: with "total":"850" the error names total, yet the
        // receipt is still read as r-1.
        EXPECT_EQ(read.receiptUuid, QString::fromUtf8(c.receipt));
        // A list with one bad element gives no handlers: ["repeat",7] does not run as "repeat"
        // alone, though toJson still returns the whole list.
        EXPECT_TRUE(read.handlers.isEmpty());
        if (c.kept)
            EXPECT_EQ(read.toJson(), objectOf(c.kept));
        else
            EXPECT_TRUE(read.isEmpty());
    }
    // A row without a context (NULL or an empty text) holds none: no error.
    QString error = "unset";
    EXPECT_TRUE(TaskContext::fromText(QByteArray(), &error).isEmpty());
    EXPECT_TRUE(error.isEmpty());
}

} // namespace
