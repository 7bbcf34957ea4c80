// Stand-ins for what a printer's code page lacks: the same text fitted to
// IBM 866 (ESC/POS printers, Orbek registers) and to Windows-1251 (Mitsu and
// RR-Electro registers). A character the page has stays, whatever the table
// holds for it.

#include "devices/shared/codepagetext.h"

#include <gtest/gtest.h>

using KktPrintingShared::CodePageText;

TEST(CodePageText, OnlyCharactersThePageLacksGetTheirStandIns)
{
    const struct
    {
        const char* text;
        const char* in866;
        const char* in1251;
    } cases[] = {
        // Texts each page has come back as they are.
        {"Борщ №2, ёж 350.00", "Борщ №2, ёж 350.00", "Борщ №2, ёж 350.00"},
        {"350.00₽", "350.00р", "350.00р"},
        {"Салат «Цезарь» с курицей", "Салат \"Цезарь\" с курицей", "Салат «Цезарь» с курицей"},
        {"„Веранда“ ‘у окна’ ”", "\"Веранда\" 'у окна' \"", "„Веранда“ ‘у окна’ ”"},
        {"5—10 – 15…", "5-10 - 15...", "5—10 – 15…"},
        // Both pages have the no-break space (FFh and A0h).
        {"10\u00a0шт", "10\u00a0шт", "10\u00a0шт"},
        // No stand-in: left to the encoder, as before.
        {"Пицца 🍕 ½", "Пицца 🍕 ½", "Пицца 🍕 ½"},
        {"🍕₽", "🍕р", "🍕р"},
    };
    const CodePageText pc866("IBM 866");
    const CodePageText windows1251("Windows-1251");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pc866.fitted(QString::fromUtf8(c.text)), QString::fromUtf8(c.in866));
        EXPECT_EQ(windows1251.fitted(QString::fromUtf8(c.text)), QString::fromUtf8(c.in1251));
    }
}

TEST(CodePageText, AStandInThePageLacksIsNotUsed)
{
    // Latin-1 has the guillemets and "½" but neither the rouble sign nor the
    // letter "р": the sign stays for the encoder, the guillemets stay as they are.
    const CodePageText latin1("ISO 8859-1");
    EXPECT_EQ(latin1.fitted(QStringLiteral("«350.00₽» — 1…")), QStringLiteral("«350.00₽» - 1..."));
    // A lone surrogate is no character of any page and has no stand-in.
    const QString broken = QStringLiteral("a") + QChar(0xD83C) + QStringLiteral("₽");
    EXPECT_EQ(CodePageText("IBM 866").fitted(broken), QStringLiteral("a") + QChar(0xD83C) + QStringLiteral("р"));
}
