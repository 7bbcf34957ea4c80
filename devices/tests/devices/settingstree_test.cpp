// The settings tree and its list model: the chosen path, the usefulness
// filter, edits through the "value" role, stored values, loading by key and
// the stream form.

#include "devices/shared/vlrecursivesettingsmodel.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>

using KktPrintingShared::AMenu;
using KktPrintingShared::AMenuItem;
using KktPrintingShared::VLRecursiveSettingsModel;

namespace {

// interface: "TCP/IP" (ip, port) or "Bluetooth" (mac); a switch "cloud" whose
// option "true" carries "user"; a title; an extended item "timeout"; a file
// picker "certificate".
AMenu sampleTree()
{
    AMenu root;
    AMenuItem& interface = root.addItem(QStringLiteral("Интерфейс"), QStringLiteral("TCP/IP"), QStringLiteral("interface"),
                                        2, KktPrintingShared::Basic, true);
    AMenu& tcp = interface.addOption(QStringLiteral("TCP/IP"), 2);
    tcp.addItem(QStringLiteral("IP адрес"), QStringLiteral("10.0.0.1"), QStringLiteral("ip"));
    tcp.addItem(QStringLiteral("IP порт"), 5555, QStringLiteral("port"), {}, KktPrintingShared::Extended);
    interface.addOption(QStringLiteral("Bluetooth"), 3)
        .addItem(QStringLiteral("MAC"), QStringLiteral("FF:FF:FF:FF:FF:FF"), QStringLiteral("mac"));
    root.addItem(QStringLiteral("Облако"), false, QStringLiteral("cloud"))
        .addOption(QStringLiteral("true"), true)
        .addItem(QStringLiteral("Пользователь"), QString(), QStringLiteral("user"));
    root.addTitle(QStringLiteral("Дополнительно"), KktPrintingShared::Basic);
    root.addItem(QStringLiteral("Таймаут"), 1000, QStringLiteral("timeout"), {}, KktPrintingShared::Extended);
    const QStringList filters{QStringLiteral("Text files (*.pem)"), QStringLiteral("All files (*)")};
    root.addItem(QStringLiteral("Сертификат"), QString(), QStringLiteral("certificate")).setFilePicker(filters);
    return root;
}

QStringList rowKeys(const VLRecursiveSettingsModel& model)
{
    QStringList keys;
    for (int row = 0; row < model.rowCount(); ++row)
        keys.append(model.data(model.index(row), VLRecursiveSettingsModel::NameRole).toString());
    return keys;
}

int rowOf(const VLRecursiveSettingsModel& model, const QString& name)
{
    return int(rowKeys(model).indexOf(name));
}

} // namespace

TEST(SettingsTree, RowsFollowTheChosenOptionAndTheUsefulnessLevel)
{
    VLRecursiveSettingsModel model(sampleTree());
    EXPECT_EQ(model.minUsefulLevel(), KktPrintingShared::Extended);
    EXPECT_EQ(rowKeys(model), (QStringList{"Интерфейс", "IP адрес", "IP порт", "Облако", "Дополнительно", "Таймаут",
                                           "Сертификат"}));

    int resets = 0;
    int levelSignals = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&model, &VLRecursiveSettingsModel::minUsefulLevelChanged, [&] { ++levelSignals; });
    model.setMinUsefulLevel(KktPrintingShared::Extended);
    EXPECT_EQ(resets + levelSignals, 0);
    model.setMinUsefulLevel(KktPrintingShared::Basic);
    EXPECT_EQ(levelSignals, 1);
    EXPECT_EQ(rowKeys(model), (QStringList{"Интерфейс", "IP адрес", "Облако", "Дополнительно", "Сертификат"}));

    // An item hidden by its level does not hide its chosen sub-menu's items.
    AMenu root;
    root.addItem(QStringLiteral("Скрытый"), QStringLiteral("a"), QStringLiteral("hidden"), {},
                 KktPrintingShared::Extended)
        .addOption(QStringLiteral("a"), 1)
        .addItem(QStringLiteral("Видимый"), 1, QStringLiteral("shown"), {}, KktPrintingShared::Basic);
    VLRecursiveSettingsModel levels(root);
    levels.setMinUsefulLevel(KktPrintingShared::Basic);
    EXPECT_EQ(rowKeys(levels), QStringList{"Видимый"});
}

TEST(SettingsTree, EditingAnOptionRebuildsTheRowsAndPlainEditsDoNot)
{
    AMenu tree = sampleTree();
    tree.findByKey(QStringLiteral("port"))->setErrorText(QStringLiteral("Неверный порт"));
    VLRecursiveSettingsModel model(tree);
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });

    QList<int> changedRows;
    QList<int> changedRoles;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex&, const QList<int>& roles) {
                         changedRows << from.row();
                         changedRoles << roles;
                     });

    // A plain text edit: no reset, and the data type follows the edit. An
    // error the last check left on the row is cleared, and the row says so.
    const int port = rowOf(model, QStringLiteral("IP порт"));
    EXPECT_EQ(model.data(model.index(port), VLRecursiveSettingsModel::DataTypeRole).toString(), QStringLiteral("int"));
    EXPECT_EQ(model.data(model.index(port), VLRecursiveSettingsModel::ErrorTextRole).toString(),
              QStringLiteral("Неверный порт"));
    EXPECT_TRUE(model.setData(model.index(port), QStringLiteral("6000"), VLRecursiveSettingsModel::ValueRole));
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(changedRows, QList<int>{port});
    EXPECT_TRUE(changedRoles.contains(VLRecursiveSettingsModel::ErrorTextRole));
    EXPECT_EQ(model.data(model.index(port), VLRecursiveSettingsModel::ErrorTextRole).toString(), QString());
    EXPECT_EQ(model.data(model.index(port), VLRecursiveSettingsModel::DataTypeRole).toString(),
              QStringLiteral("QString"));

    // Choosing another option shows its sub-menu.
    EXPECT_TRUE(model.setData(model.index(0), QStringLiteral("Bluetooth"), VLRecursiveSettingsModel::ValueRole));
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(rowKeys(model).mid(0, 3), (QStringList{"Интерфейс", "MAC", "Облако"}));
    EXPECT_EQ(model.settings().values().value(QStringLiteral("interface")).toInt(), 3);

    // Checking a switch whose option "true" has items shows them.
    EXPECT_TRUE(model.setData(model.index(rowOf(model, QStringLiteral("Облако"))), true,
                              VLRecursiveSettingsModel::ValueRole));
    EXPECT_EQ(resets, 2);
    EXPECT_TRUE(rowKeys(model).contains(QStringLiteral("Пользователь")));

    // Another role changes nothing and reports success; so does an edit with
    // an error text shown, which clears it.
    EXPECT_TRUE(model.setData(model.index(1), QStringLiteral("x"), VLRecursiveSettingsModel::AdditionalDataRole));
    EXPECT_EQ(model.data(model.index(1), VLRecursiveSettingsModel::ValueRole).toString(),
              QStringLiteral("FF:FF:FF:FF:FF:FF"));
    EXPECT_FALSE(model.data(model.index(99), VLRecursiveSettingsModel::NameRole).isValid());
    EXPECT_FALSE(model.data(model.index(0), 300).isValid());
    EXPECT_EQ(model.roleNames().size(), 13);
    EXPECT_EQ(model.roleNames().value(269), QByteArray("widgetType"));
}

TEST(SettingsTree, AnOptionValueMatchingNoTitleShowsNoSubMenu)
{
    AMenu root = sampleTree();
    root.findByKey(QStringLiteral("interface"))->setValue(QStringLiteral("USB"));
    VLRecursiveSettingsModel model(root);
    EXPECT_EQ(rowKeys(model).mid(0, 2), (QStringList{"Интерфейс", "Облако"}));
}

TEST(SettingsTree, StoredValuesComeFromTheChosenPathOnly)
{
    AMenu root = sampleTree();
    // The item of an option that is not chosen is found, never reported.
    ASSERT_NE(root.findByKey(QStringLiteral("mac")), nullptr);
    QVariantHash values = root.values();
    EXPECT_FALSE(values.contains(QStringLiteral("mac")));
    EXPECT_FALSE(values.contains(QStringLiteral("Дополнительно"))) << "titles are never stored";
    EXPECT_EQ(values.value(QStringLiteral("interface")).toInt(), 2);
    // A file picker reports its filters until a file is chosen.
    EXPECT_EQ(values.value(QStringLiteral("certificate")).toStringList().size(), 2);
    root.findByKey(QStringLiteral("certificate"))->setValue(QStringLiteral("/tmp/cert.pem"));
    EXPECT_EQ(root.values().value(QStringLiteral("certificate")).toString(), QStringLiteral("/tmp/cert.pem"));
    EXPECT_EQ(root.findByKey(QStringLiteral("certificate"))->widgetTypeName(), QStringLiteral("filePicker"));

    // Two visible items with one key: the later one's value.
    root.addItem(QStringLiteral("Снова"), QStringLiteral("второй"), QStringLiteral("ip"));
    EXPECT_EQ(root.values().value(QStringLiteral("ip")).toString(), QStringLiteral("второй"));

    // The same option title twice: listed twice, the second sub-menu kept.
    AMenuItem& twice = root.addItem(QStringLiteral("Дважды"), QStringLiteral("a"), QStringLiteral("twice"));
    twice.addOption(QStringLiteral("a"), 1).addItem(QStringLiteral("первый"), 1, QStringLiteral("first"));
    twice.addOption(QStringLiteral("a"), 2).addItem(QStringLiteral("второй"), 2, QStringLiteral("second"));
    EXPECT_EQ(twice.options(), (QStringList{"a", "a"}));
    EXPECT_EQ(root.findByKey(QStringLiteral("first")), nullptr);
    EXPECT_EQ(root.values().value(QStringLiteral("second")).toInt(), 2);
}

TEST(SettingsTree, LoadingByKeyTakesOptionValuesAndBools)
{
    VLRecursiveSettingsModel model(sampleTree());
    EXPECT_TRUE(model.setValueByKey(QStringLiteral("interface"), 3));
    model.refresh();
    EXPECT_EQ(model.data(model.index(0), VLRecursiveSettingsModel::ValueRole).toString(), QStringLiteral("Bluetooth"));
    // A value no option has leaves the item as it was.
    EXPECT_FALSE(model.setValueByKey(QStringLiteral("interface"), 7));
    EXPECT_EQ(model.settings().values().value(QStringLiteral("interface")).toInt(), 3);
    // A bool is set as it is; plain items take any value.
    EXPECT_FALSE(model.setValueByKey(QStringLiteral("cloud"), true));
    EXPECT_FALSE(model.setValueByKey(QStringLiteral("ip"), QStringLiteral("10.0.0.2")));
    model.refresh();
    EXPECT_TRUE(rowKeys(model).contains(QStringLiteral("Пользователь")));
    EXPECT_EQ(model.settings().findByKey(QStringLiteral("ip"))->value().toString(), QStringLiteral("10.0.0.2"));
}

TEST(SettingsTree, ErrorTextsShowAndClear)
{
    AMenu root = sampleTree();
    root.findByKey(QStringLiteral("ip"))->setErrorText(QStringLiteral("Не задан IP адрес"));
    VLRecursiveSettingsModel model(root);
    const int ip = rowOf(model, QStringLiteral("IP адрес"));
    EXPECT_EQ(model.data(model.index(ip), VLRecursiveSettingsModel::ErrorTextRole).toString(),
              QStringLiteral("Не задан IP адрес"));
    model.setData(model.index(ip), QStringLiteral("10.0.0.3"), VLRecursiveSettingsModel::ValueRole);
    EXPECT_TRUE(model.data(model.index(ip), VLRecursiveSettingsModel::ErrorTextRole).toString().isEmpty());
    EXPECT_TRUE(model.data(model.index(rowOf(model, QStringLiteral("Дополнительно"))),
                           VLRecursiveSettingsModel::DataTypeRole)
                    .toString()
                    .isEmpty());
}

TEST(SettingsTree, StreamFormKeepsTheTreeWithoutItsScreenState)
{
    AMenu root = sampleTree();
    root.findByKey(QStringLiteral("ip"))->setErrorText(QStringLiteral("ошибка"));
    root.findByKey(QStringLiteral("mac"))->setOnlyVariants(true);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << root;
    }
    AMenu read;
    {
        QDataStream in(bytes);
        in >> read;
    }
    EXPECT_TRUE(read == root);
    EXPECT_EQ(read.values(), root.values());
    ASSERT_NE(read.findByKey(QStringLiteral("mac")), nullptr);
    EXPECT_TRUE(read.findByKey(QStringLiteral("ip"))->errorText().isEmpty());
    EXPECT_FALSE(read.findByKey(QStringLiteral("mac"))->onlyVariants());
    EXPECT_EQ(read.findByKey(QStringLiteral("certificate"))->widgetType(), 0);
    EXPECT_EQ(read.findByKey(QStringLiteral("port"))->level(), 1);

    // A truncated stream leaves the target as it was and never crashes.
    for (qsizetype cut : {qsizetype(3), bytes.size() / 2, bytes.size() - 1}) {
        AMenu target = sampleTree();
        QDataStream in(bytes.left(cut));
        in >> target;
        EXPECT_TRUE(target == sampleTree()) << cut;
    }
    // Equality looks at the names only.
    AMenu renamed = sampleTree();
    renamed.items()[0].setValue(QStringLiteral("Bluetooth"));
    EXPECT_TRUE(renamed == sampleTree());
}
