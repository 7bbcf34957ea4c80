import QtQuick
import vl4App

// The sectioned list of settings entries on the left of the settings page.
// A tap highlights the entry and reports its action.
Rectangle {
    id: root

    property var model: [
        {
            "title": qsTr("Оборудование"),
            "model": [
                { "image": "qrc:/icons/terminal-white.svg", "action": "open_terminal",
                  "backgroundImageColor": Theme.colorGreen, "text": qsTr("Кассовая техника") },
                { "image": "qrc:/icons/printer-white.svg", "action": "open_printer",
                  "backgroundImageColor": Theme.colorGreen, "text": qsTr("Принтеры") },
                { "image": "qrc:/icons/search-white.svg", "action": "open_search",
                  "backgroundImageColor": Theme.colorGreen, "text": qsTr("Поиск оборудования") }
            ]
        },
        {
            "title": qsTr("Дополнительно"),
            "model": [
                { "image": "qrc:/icons/theme-icon-white.svg", "action": "open_theme",
                  "backgroundImageColor": Theme.colorOrange, "text": qsTr("Тема") },
                { "image": "qrc:/icons/world-white.svg", "action": "open_language",
                  "backgroundImageColor": Theme.colorOrange, "text": qsTr("Язык") }
            ]
        },
        {
            "title": qsTr("Интеграции"),
            "model": [
                { "image": "qrc:/icons/MQTT.png", "action": "open_mqtt",
                  "backgroundImageColor": "#EAEAEA", "text": qsTr("Mqtt") }
            ]
        }
    ]
    property string selectedAction: ""
    // What waits for a person behind an entry, by action: {"open_terminal": 2}.
    property var counts: ({})

    signal clicked(string action)

    width: DpiSettings.scaling(356)
    radius: DpiSettings.scaling(12)
    color: Theme.colorBackgroundBasic

    Flickable {
        x: DpiSettings.scaling(8)
        width: root.width - DpiSettings.scaling(16)
        height: root.height
        clip: true
        contentWidth: width
        contentHeight: _sections.height
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: _sections
            width: parent.width
            topPadding: DpiSettings.scaling(12)

            Repeater {
                model: root.model

                delegate: Column {
                    id: _section

                    required property var modelData

                    width: _sections.width

                    Item {
                        width: 1
                        height: DpiSettings.scaling(20)
                    }

                    Text {
                        objectName: "sectionTitle"
                        x: DpiSettings.scaling(12)
                        height: DpiSettings.scaling(32)
                        verticalAlignment: Text.AlignVCenter
                        text: _section.modelData.title
                        textFormat: Text.PlainText
                        font.pixelSize: DpiSettings.scaling(16)
                        font.weight: Font.DemiBold
                        color: Theme.colorTextPrimary
                    }

                    Repeater {
                        model: _section.modelData.model

                        delegate: SettingDelegate {
                            required property var modelData

                            objectName: "setting_" + modelData.action
                            width: _section.width
                            image: modelData.image
                            text: modelData.text
                            action: modelData.action
                            backgroundImageColor: modelData.backgroundImageColor
                            isSelected: modelData.action === root.selectedAction
                            count: root.counts && root.counts[modelData.action] > 0 ? root.counts[modelData.action] : 0

                            onClicked: function (action) {
                                root.selectedAction = action
                                root.clicked(action)
                            }
                        }
                    }
                }
            }
        }
    }
}
