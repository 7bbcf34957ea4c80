import QtQuick
import QtQuick.Controls.Basic
import vl4App

// Language panel of the sign-in page: one radio row per offered language; the
// choice is applied only by the save button.
Rectangle {
    id: root

    property var model: []
    property string action: ""

    signal backClicked()
    signal languageSelected(string language)

    radius: DpiSettings.scaling(12)
    color: Theme.colorBackgroundPrimary

    Row {
        x: DpiSettings.scaling(24)
        y: DpiSettings.scaling(24)
        height: DpiSettings.scaling(48)
        spacing: DpiSettings.scaling(12)

        ImageButton {
            objectName: "languageBackButton"
            anchors.verticalCenter: parent.verticalCenter
            width: DpiSettings.scaling(32)
            height: DpiSettings.scaling(32)
            size: "xs"
            source: "qrc:/icons/arrow-back-white.svg"
            onClicked: root.backClicked()
        }

        Label {
            anchors.verticalCenter: parent.verticalCenter
            height: DpiSettings.scaling(32)
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: DpiSettings.scaling(16)
            font.bold: true
            color: Theme.colorTextPrimary
            text: qsTr("Выбор языка")
            textFormat: Text.PlainText
        }
    }

    ListView {
        id: _list
        objectName: "languageList"
        x: DpiSettings.scaling(24)
        y: DpiSettings.scaling(92)
        width: root.width - DpiSettings.scaling(48)
        height: DpiSettings.scaling(460)
        clip: true
        currentIndex: -1
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        model: root.model

        delegate: Item {
            id: _row

            required property var modelData
            required property int index

            width: _list.width
            height: DpiSettings.scaling(40)

            VLRadioButton {
                objectName: "languageRadio" + _row.index
                x: DpiSettings.scaling(12)
                width: _row.width - DpiSettings.scaling(24)
                height: DpiSettings.scaling(40)
                padding: 0
                font.pixelSize: DpiSettings.scaling(16)
                font.weight: Font.Normal
                text: _row.modelData && _row.modelData.name !== undefined ? String(_row.modelData.name) : ""
                checked: _row.modelData !== undefined && _row.modelData.action === root.action
                onClicked: root.action = String(_row.modelData.action)
            }

            VLDivider {
                y: _row.height - 1
                width: _row.width
            }
        }
    }

    TextButton {
        objectName: "languageSaveButton"
        x: DpiSettings.scaling(24)
        y: root.height - height - DpiSettings.scaling(24)
        width: root.width - DpiSettings.scaling(48)
        height: DpiSettings.scaling(52)
        type: "secondary"
        size: "l"
        text: qsTr("Сохранить")
        onClicked: root.languageSelected(root.action)
    }
}
