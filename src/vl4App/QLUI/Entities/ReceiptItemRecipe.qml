import QtQuick
import QtQuick.Layouts
import vl4App

// One recipe block of the technological card: the title, the table of the
// recipe's items under a header of nine columns, the output row, and the
// production description.
Rectangle {
    id: root

    property string nomenclature: ""
    property string recipename: ""
    property var itemsModel
    property real quantity: 0
    property string preparingDescription: ""
    property var headerTitles: [
        qsTr("Название"),
        qsTr("Количество"),
        qsTr("Брутто"),
        qsTr("Нетто"),
        qsTr("Выход"),
        qsTr("Потери\n(хол. обработка)"),
        qsTr("Потери\n(гор. обработка)"),
        qsTr("Минимальное производство"),
        qsTr("Шаг доп. производства")
    ]
    property var forQtyModel: [qsTr("Выход"), "", "", "", Utils.formatQuantity(quantity), "", "", "", ""]

    readonly property bool hasItems: _items.count > 0

    height: _content.height + DpiSettings.scaling(24)
    color: "transparent"
    radius: DpiSettings.scaling(8)
    border.width: 1
    border.color: Theme.colorStrokeDark

    Column {
        id: _content
        y: DpiSettings.scaling(12)
        width: root.width
        spacing: DpiSettings.scaling(30)

        Column {
            width: parent.width
            spacing: DpiSettings.scaling(10)

            Text {
                objectName: "recipeTitle"
                x: DpiSettings.scaling(8)
                height: DpiSettings.scaling(20)
                verticalAlignment: Text.AlignVCenter
                text: root.recipename !== "" ? "%1 (%2)".arg(root.nomenclature).arg(root.recipename) : root.nomenclature
                textFormat: Text.PlainText
                font.pixelSize: DpiSettings.scaling(16)
                font.weight: Font.DemiBold
                color: Theme.colorTextPrimary
            }

            Column {
                objectName: "tableHeader"
                width: parent.width
                spacing: DpiSettings.scaling(6)
                visible: root.hasItems

                RowLayout {
                    id: _headerRow
                    width: parent.width
                    spacing: DpiSettings.scaling(12)

                    Repeater {
                        model: root.headerTitles

                        delegate: Text {
                            required property var modelData
                            required property int index

                            Layout.fillWidth: true
                            Layout.preferredWidth: _headerRow.width / 9
                            Layout.preferredHeight: DpiSettings.scaling(34)
                            Layout.leftMargin: index === 0 ? DpiSettings.scaling(20) : 0
                            horizontalAlignment: index === 0 ? Text.AlignLeft : Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            wrapMode: Text.WordWrap
                            text: modelData
                            textFormat: Text.PlainText
                            font.pixelSize: DpiSettings.scaling(14)
                            font.weight: Font.DemiBold
                            color: Theme.colorTextSecondary
                        }
                    }
                }

                VLDivider {
                    width: parent.width
                }
            }

            Column {
                width: parent.width
                spacing: DpiSettings.scaling(8)

                Repeater {
                    id: _items
                    model: root.itemsModel ? root.itemsModel : []

                    delegate: RecipeItemDelegate {
                        required property var nomenclatureNameRole
                        required property var quantityRole
                        required property var quantityGrossRole
                        required property var quantityNetRole
                        required property var quantityWriteoffRole
                        required property var coldPercentRole
                        required property var hotPercentRole
                        required property var minQuantityInRole
                        required property var stepQuantityInRole
                        required property var prepareDescriptionRole

                        width: _content.width
                        name: nomenclatureNameRole === undefined || nomenclatureNameRole === null ? "" : String(nomenclatureNameRole)
                        quantity: Number(quantityRole) || 0
                        brutto: Number(quantityGrossRole) || 0
                        netto: Number(quantityNetRole) || 0
                        quantityWrite: Number(quantityWriteoffRole) || 0
                        defaultColdPercent: Number(coldPercentRole) || 0
                        defaultHotPercent: Number(hotPercentRole) || 0
                        minQtyIn: Number(minQuantityInRole) || 0
                        stepQtyIn: Number(stepQuantityInRole) || 0
                        preparingDescription: prepareDescriptionRole === undefined || prepareDescriptionRole === null
                                              ? "" : String(prepareDescriptionRole)
                    }
                }

                RowLayout {
                    id: _outputRow
                    objectName: "outputRow"
                    width: parent.width
                    spacing: DpiSettings.scaling(12)
                    visible: root.hasItems

                    Repeater {
                        model: root.forQtyModel

                        delegate: Text {
                            required property var modelData
                            required property int index

                            objectName: "outputCell" + index
                            Layout.fillWidth: true
                            Layout.preferredWidth: _outputRow.width / 9
                            Layout.preferredHeight: DpiSettings.scaling(34)
                            Layout.leftMargin: index === 0 ? DpiSettings.scaling(20) : 0
                            horizontalAlignment: index === 0 ? Text.AlignLeft : Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            wrapMode: Text.WordWrap
                            text: modelData
                            textFormat: Text.PlainText
                            font.pixelSize: DpiSettings.scaling(14)
                            font.weight: Font.DemiBold
                            color: Theme.colorTextPrimary
                        }
                    }
                }
            }
        }

        Column {
            objectName: "productionPart"
            x: DpiSettings.scaling(8)
            spacing: DpiSettings.scaling(8)
            visible: root.preparingDescription !== ""

            Text {
                height: DpiSettings.scaling(20)
                text: qsTr("Описание производства:")
                textFormat: Text.PlainText
                font.pixelSize: DpiSettings.scaling(16)
                color: Theme.colorTextSecondary
            }

            Text {
                objectName: "productionDescription"
                text: root.preparingDescription
                textFormat: Text.PlainText
                wrapMode: Text.NoWrap
                font.pixelSize: DpiSettings.scaling(16)
                color: Theme.colorTextPrimary
            }
        }
    }
}
