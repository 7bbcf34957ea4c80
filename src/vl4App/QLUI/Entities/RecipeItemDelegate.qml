import QtQuick
import QtQuick.Layouts
import vl4App

// One row of a recipe table: nine cells (name, quantities, losses, minimum
// and step of production) and the preparation note under it, or a divider
// when there is no note.
Column {
    id: root

    property string name: ""
    property real quantity: 0
    property real brutto: 0
    property real netto: 0
    property real quantityWrite: 0
    property real defaultColdPercent: 0
    property real defaultHotPercent: 0
    property real minQtyIn: 0
    property real stepQtyIn: 0
    property string preparingDescription: ""
    property bool isShowStroke: preparingDescription === ""

    readonly property var model: [
        { "text": name, "color": Theme.colorTextPrimary },
        { "text": Utils.formatQuantity(quantity), "color": Theme.colorTextPrimary },
        { "text": Utils.formatQuantity(brutto), "color": Theme.colorTextPrimary },
        { "text": Utils.formatQuantity(netto), "color": Theme.colorTextPrimary },
        { "text": Utils.formatQuantity(quantityWrite), "color": Theme.colorTextPrimary },
        { "text": "%1%".arg(Number(defaultColdPercent)), "color": Theme.colorRed },
        { "text": "%1%".arg(Number(defaultHotPercent)), "color": Theme.colorRed },
        { "text": Utils.formatQuantity(minQtyIn), "color": Theme.colorTextPrimary },
        { "text": Utils.formatQuantity(stepQtyIn), "color": Theme.colorTextPrimary }
    ]

    spacing: preparingDescription !== "" ? DpiSettings.scaling(12) : 0

    RowLayout {
        id: _cells
        width: root.width
        spacing: DpiSettings.scaling(12)

        Repeater {
            model: root.model

            delegate: Text {
                required property var modelData
                required property int index

                Layout.fillWidth: true
                Layout.preferredWidth: _cells.width / 9
                Layout.preferredHeight: DpiSettings.scaling(34)
                Layout.leftMargin: index === 0 ? DpiSettings.scaling(20) : 0
                horizontalAlignment: index === 0 ? Text.AlignLeft : Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text: modelData.text
                textFormat: Text.PlainText
                font.pixelSize: DpiSettings.scaling(14)
                color: modelData.color
            }
        }
    }

    Item {
        objectName: "preparingNote"
        width: root.width
        height: _note.implicitHeight + DpiSettings.scaling(16)
        visible: root.preparingDescription !== ""

        Text {
            id: _note
            x: DpiSettings.scaling(12)
            y: DpiSettings.scaling(8)
            width: parent.width - DpiSettings.scaling(12)
            text: root.preparingDescription
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pixelSize: DpiSettings.scaling(16)
            color: Theme.colorTextPrimary
        }
    }

    VLDivider {
        objectName: "rowDivider"
        width: root.width
        visible: root.isShowStroke
    }
}
