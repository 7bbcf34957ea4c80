import QtQuick
import vl4App

// One configured printer as a card: name, type badge, edit and remove in the
// header; printers that can do something more (open a cash drawer) or tell
// something (information rows) fold out a body under the header.
Item {
    id: root

    required property string uuid
    required property string name
    required property string type
    required property var actions
    required property var info

    property bool isFullShow: false
    readonly property bool hasCashdrawer: !!actions && actions["cashdrawer"] === true
    readonly property bool isAvailableFull: (!!info && info.length > 0) || hasCashdrawer
    readonly property int shortHeight: DpiSettings.scaling(44)

    signal editClicked()
    signal removeClicked()
    signal actionClicked(string type)

    function typeText(type) {
        switch (type) {
        case "kkt":
            return qsTr("ККТ")
        case "pos":
            return "ESC/POS"
        case "zpl":
            return "ZLP"
        case "system":
            return qsTr("Системный принтер")
        default:
            return type
        }
    }

    width: parent ? parent.width : 0
    height: isFullShow && isAvailableFull ? shortHeight + _body.height : shortHeight
    clip: true

    Behavior on height {
        NumberAnimation { duration: 250; easing.type: Easing.Linear }
    }

    MouseArea {
        objectName: "printerHeaderArea"
        width: root.width
        height: root.shortHeight
        enabled: root.isAvailableFull
        cursorShape: root.isAvailableFull ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.isFullShow = !root.isFullShow
    }

    Row {
        x: DpiSettings.scaling(8)
        height: root.shortHeight
        spacing: DpiSettings.scaling(8)

        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: DpiSettings.scaling(20)
            height: DpiSettings.scaling(20)
            source: "qrc:/icons/printer-gray.svg"
            sourceSize: Qt.size(width, height)
        }
        Text {
            objectName: "printerName"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, _rightRow.x - DpiSettings.scaling(8 + 20 + 8 + 8 + 8)))
            text: root.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: DpiSettings.scaling(16)
            font.bold: true
            color: Theme.colorTextPrimary
        }
    }

    Row {
        id: _rightRow
        objectName: "printerRightRow"
        anchors.right: parent.right
        anchors.rightMargin: DpiSettings.scaling(8)
        height: root.shortHeight
        spacing: DpiSettings.scaling(8)

        VLBadge {
            objectName: "typeBadge"
            anchors.verticalCenter: parent.verticalCenter
            size: "m"
            type: "info"
            text: root.typeText(root.type)
        }
        Item { width: DpiSettings.scaling(16); height: 1 }
        ImageButton {
            objectName: "editButton"
            anchors.verticalCenter: parent.verticalCenter
            size: "xs"
            source: Theme.isDark ? "qrc:/icons/pen-white.svg" : "qrc:/icons/pen-gray.svg"
            onClicked: root.editClicked()
        }
        ImageButton {
            objectName: "removeButton"
            anchors.verticalCenter: parent.verticalCenter
            size: "xs"
            source: Theme.isDark ? "qrc:/icons/trash-white.svg" : "qrc:/icons/trash-gray.svg"
            onClicked: root.removeClicked()
        }
        Item {
            width: DpiSettings.scaling(32)
            height: parent.height
            visible: root.isAvailableFull

            Image {
                objectName: "foldArrow"
                anchors.centerIn: parent
                width: DpiSettings.scaling(24)
                height: DpiSettings.scaling(24)
                source: "qrc:/icons/arrow-down-blue.svg"
                sourceSize: Qt.size(width, height)
                smooth: true
                rotation: root.isFullShow ? 180 : 0

                Behavior on rotation {
                    NumberAnimation { duration: 150 }
                }
            }
        }
    }

    VLDivider {
        y: root.shortHeight - 1
        width: root.width
        height: 1
    }

    Column {
        id: _body
        objectName: "printerBody"
        x: DpiSettings.scaling(8)
        y: root.shortHeight
        width: Math.max(0, root.width - DpiSettings.scaling(16))

        Item { width: 1; height: DpiSettings.scaling(8) }

        Row {
            spacing: DpiSettings.scaling(8)

            TextButton {
                objectName: "cashdrawerButton"
                size: "xs"
                type: "secondary"
                visible: root.hasCashdrawer
                text: qsTr("Открыть денежный ящик")
                onClicked: root.actionClicked("cashdrawer")
            }
        }

        Repeater {
            model: root.info ? root.info : []

            delegate: Item {
                id: _row

                required property var modelData

                objectName: "printerInfoRow"
                width: _body.width
                height: Math.max(_key.implicitHeight, _value.implicitHeight) + DpiSettings.scaling(24)

                Text {
                    id: _key
                    y: DpiSettings.scaling(12)
                    width: Math.min(DpiSettings.scaling(400), _row.width / 2)
                    text: _row.modelData.key === undefined ? "" : String(_row.modelData.key)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: DpiSettings.scaling(14)
                    color: Theme.colorTextSecondary
                }
                Text {
                    id: _value
                    objectName: "printerInfoValue"
                    x: _key.width
                    y: DpiSettings.scaling(12)
                    width: Math.max(0, _row.width - _key.width)
                    height: _row.height - DpiSettings.scaling(24)
                    verticalAlignment: Text.AlignVCenter
                    text: _row.modelData.value === undefined ? "" : String(_row.modelData.value)
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    font.pixelSize: DpiSettings.scaling(14)
                    color: _row.modelData.colorText !== undefined ? _row.modelData.colorText : Theme.colorTextPrimary
                }
                VLDivider {
                    y: _row.height - 1
                    width: _row.width
                    height: 1
                }
            }
        }

        Item { width: 1; height: DpiSettings.scaling(8) }
    }
}
