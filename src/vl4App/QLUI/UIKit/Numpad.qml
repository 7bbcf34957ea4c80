import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import vl4App

// Round-key digit pad for code entry. It keeps no value: it reports digits,
// the comma and delete as signals.
GridLayout {
    id: root

    property bool enableDeleted: true
    property bool enableComma: true

    signal numpadClicked(int num)
    signal commaClicked()
    signal deleteClicked()

    rows: 4
    columns: 3
    rowSpacing: DpiSettings.scaling(24)
    columnSpacing: DpiSettings.scaling(24)
    clip: true

    component DigitKey: Rectangle {
        id: _digitKey
        property string digit: ""
        objectName: "digitKey" + digit
        Layout.preferredWidth: DpiSettings.scaling(64)
        Layout.preferredHeight: DpiSettings.scaling(64)
        radius: width / 2
        border.width: 1
        border.color: _digitArea.pressed ? Theme.colorBrand : Theme.colorTextSecondary
        color: _digitArea.pressed ? Theme.colorBrand : "transparent"

        Behavior on color {
            ColorAnimation { duration: 100 }
        }

        Label {
            anchors.centerIn: parent
            font.pixelSize: DpiSettings.scaling(24)
            color: _digitArea.pressed ? Theme.colorTextButton : Theme.colorTextPrimary
            text: _digitKey.digit
            textFormat: Text.PlainText
        }

        MouseArea {
            id: _digitArea
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.numpadClicked(parseInt(_digitKey.digit, 10))
        }
    }

    Repeater {
        model: ["1", "2", "3", "4", "5", "6", "7", "8", "9"]
        delegate: DigitKey {
            required property var modelData
            digit: modelData
        }
    }

    Item {
        objectName: "commaCell"
        Layout.preferredWidth: DpiSettings.scaling(64)
        Layout.preferredHeight: DpiSettings.scaling(64)

        Label {
            objectName: "commaKey"
            anchors.fill: parent
            visible: root.enableComma
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: DpiSettings.scaling(24)
            color: Theme.colorTextPrimary
            text: ","
            textFormat: Text.PlainText

            background: Rectangle {
                radius: width / 2
                border.width: 1
                border.color: _commaArea.pressed ? Theme.colorBrand : Theme.colorTextSecondary
                color: "transparent"
            }

            MouseArea {
                id: _commaArea
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.commaClicked()
            }
        }
    }

    Rectangle {
        id: _zeroKey
        objectName: "digitKey0"
        Layout.preferredWidth: DpiSettings.scaling(64)
        Layout.preferredHeight: DpiSettings.scaling(64)
        radius: width / 2
        border.width: 1
        border.color: _zeroArea.pressed ? Theme.colorBrand : Theme.colorTextSecondary
        color: "transparent"

        Label {
            anchors.centerIn: parent
            font.pixelSize: DpiSettings.scaling(24)
            color: Theme.colorTextPrimary
            text: "0"
            textFormat: Text.PlainText
        }

        MouseArea {
            id: _zeroArea
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.numpadClicked(0)
        }
    }

    Item {
        objectName: "deleteKey"
        Layout.preferredWidth: DpiSettings.scaling(64)
        Layout.preferredHeight: DpiSettings.scaling(64)
        visible: root.enableDeleted
        enabled: root.enableDeleted

        Image {
            id: _deleteImage
            anchors.centerIn: parent
            source: "qrc:/icons/delete-grey.svg"
            visible: false
        }

        IconTint {
            anchors.fill: _deleteImage
            source: _deleteImage
            color: Theme.colorTextPrimary
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.deleteClicked()
        }
    }
}
