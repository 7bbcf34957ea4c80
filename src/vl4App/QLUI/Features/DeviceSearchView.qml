import QtQuick
import vl4App

// The device search panel: a switch that starts and stops the search, the
// hint that follows it and, while the search is on, the devices found.
Rectangle {
    id: root

    property var deviceModel
    readonly property alias searchSwitch: _switch
    readonly property alias listView: _list

    signal startedSearching()
    signal stoppedSearching()

    radius: DpiSettings.scaling(12)
    color: Theme.colorBackgroundBasic

    Text {
        x: DpiSettings.scaling(24)
        y: DpiSettings.scaling(24)
        width: Math.max(0, _switch.x - x - DpiSettings.scaling(12))
        text: qsTr("Поиск оборудования")
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: DpiSettings.scaling(16)
        font.weight: Font.Medium
        color: Theme.colorTextPrimary
    }

    VLSwitch {
        id: _switch
        objectName: "deviceSearch.switch"
        x: root.width - width - DpiSettings.scaling(24)
        y: DpiSettings.scaling(24)
        checked: false
        onCheckedChanged: {
            if (checked)
                root.startedSearching()
            else
                root.stoppedSearching()
        }
    }

    Text {
        objectName: "deviceSearch.hint"
        x: DpiSettings.scaling(24)
        y: DpiSettings.scaling(73)
        width: Math.max(0, root.width - 2 * DpiSettings.scaling(24))
        text: _switch.checked
              ? qsTr("Убедитесь, что на оборудовании, которое вы хотите подключить, включен режим сопряжения  ")
              : qsTr("Включите поиск, чтобы подключить оборудование поблизости")
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: DpiSettings.scaling(14)
        color: Theme.colorTextPrimary
    }

    ListView {
        id: _list
        objectName: "deviceSearch.list"
        x: DpiSettings.scaling(24)
        y: DpiSettings.scaling(113)
        width: Math.max(0, root.width - 2 * DpiSettings.scaling(24))
        height: Math.max(0, root.height - y - DpiSettings.scaling(12))
        spacing: DpiSettings.scaling(8)
        clip: true
        visible: _switch.checked
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        model: root.deviceModel ? root.deviceModel : null

        delegate: DeviceSearchDelegate {
            width: _list.width
        }
    }
}
