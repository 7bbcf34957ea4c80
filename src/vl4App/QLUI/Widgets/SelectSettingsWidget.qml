import QtQuick
import vl4App

// A single-choice panel of the settings page (theme, language): one radio
// row per entry, the row of `currentAction` checked. A tap reports the row's
// action; the owner decides what becomes current.
Rectangle {
    id: root

    required property var model
    required property string currentAction

    signal clicked(string action)

    radius: DpiSettings.scaling(12)
    color: Theme.colorBackgroundBasic

    ListView {
        id: _list
        objectName: "selectList"
        x: DpiSettings.scaling(24)
        y: DpiSettings.scaling(24)
        width: root.width - DpiSettings.scaling(48)
        height: Math.max(0, root.height - DpiSettings.scaling(24))
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        model: root.model

        delegate: Item {
            id: _row

            required property var modelData
            required property int index

            objectName: "selectRow_" + modelData.action
            width: _list.width
            height: DpiSettings.scaling(40)

            VLRadioButton {
                objectName: "selectRadio"
                x: DpiSettings.scaling(12)
                anchors.verticalCenter: parent.verticalCenter
                width: _row.width - DpiSettings.scaling(24)
                height: DpiSettings.scaling(40)
                padding: 0
                text: String(_row.modelData.name)
                font.pixelSize: DpiSettings.scaling(16)
                font.weight: Font.Normal
                checked: root.currentAction === _row.modelData.action
                onClicked: {
                    _list.currentIndex = _row.index
                    root.clicked(_row.modelData.action)
                }
            }

            VLDivider {
                y: _row.height - DpiSettings.scaling(1)
                width: _row.width
            }
        }
    }
}
