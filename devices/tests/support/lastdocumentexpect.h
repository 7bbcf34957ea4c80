#pragma once

#include "counterpartdocuments.h"

#include "devices/kkt/lastdocument.h"

#include <gtest/gtest.h>

// The last fiscal document a register counterpart made (its "documents"),
// or a failed expectation and an empty number when it lists none.
template <typename Counterpart>
CounterpartDocument lastCounterpartDocument(Counterpart& counterpart)
{
    bool listed = false;
    const QList<CounterpartDocument> documents = counterpart.documents(&listed);
    EXPECT_TRUE(listed) << "the counterpart did not list its documents";
    EXPECT_FALSE(documents.isEmpty());
    return documents.isEmpty() ? CounterpartDocument{} : documents.last();
}

// The register's last document as a driver told it is the counterpart's:
// its number, type, fiscal sign, total, shift and receipt number.
inline void expectTheRegistersDocument(const Kkt::LastDocument& told, const CounterpartDocument& made)
{
    EXPECT_EQ(told.documentNumber, made.number);
    EXPECT_EQ(told.documentType, made.type);
    EXPECT_EQ(told.fiscalSign, made.sign);
    EXPECT_EQ(told.total, made.total);
    EXPECT_EQ(told.shiftNumber, made.shift);
    EXPECT_EQ(told.receiptNumber, made.receipt);
}
