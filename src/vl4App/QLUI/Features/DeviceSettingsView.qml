import QtQuick
import QtQuick.Controls.Basic
import vl4App

// The form that adds or edits one device (a printer or a fiscal register):
// the items of its settings tree, filtered by three tabs of detail, each row
// writing its committed value back into the tree; saving with or without a
// check of the device.
Item {
    id: root

    required property var model
    property bool visibleTestButton: true
    property alias title: _title.text
    readonly property alias tabBar: _tabs
    readonly property alias formView: _form

    signal saveClicked(bool needCheck)
    signal backClicked()
    // "Отмена" during a save: the screen stops waiting for it.
    signal cancelSaveClicked()

    // A save under way: the form and its buttons refuse input, the back
    // arrow and "Отмена" do not; the strip says what is tried and for how
    // long (`target`: the device's address, or empty).
    property bool saving: false
    property bool checking: false
    property string target: ""
    property int elapsed: 0
    readonly property string progressText: {
        const what = root.checking
                ? (root.target !== "" ? qsTr("Проверка связи с %1").arg(root.target) : qsTr("Проверка устройства"))
                : qsTr("Сохранение")
        return qsTr("%1: %2 с").arg(what).arg(root.elapsed)
    }

    function beginSave(needCheck, target) {
        root.checking = needCheck
        root.target = target === undefined || target === null ? "" : String(target)
        root.elapsed = 0
        root.saving = true
    }

    function endSave() {
        root.saving = false
    }

    Timer {
        interval: 1000
        repeat: true
        running: root.saving
        onTriggered: root.elapsed += 1
    }

    function setLevel(level) {
        if (root.model && root.model.minUsefulLevel !== level)
            root.model.minUsefulLevel = level
    }

    visible: false

    // A check of the form that refused a field beyond the tab on screen
    // moves the model to the tab that shows it: the tab bar follows.
    Connections {
        target: root.model
        ignoreUnknownSignals: true
        function onMinUsefulLevelChanged() {
            if (root.model && _tabs.currentIndex !== root.model.minUsefulLevel)
                _tabs.currentIndex = root.model.minUsefulLevel
        }
    }

    // Every opening starts on the first tab.
    StackView.onStatusChanged: {
        if (StackView.status !== StackView.Active)
            _tabs.currentIndex = 0
    }

    Rectangle {
        id: _panel
        width: root.width
        height: Math.max(0, root.height - DpiSettings.scaling(104))
        radius: DpiSettings.scaling(12)
        color: Theme.colorBackgroundBasic

        Row {
            id: _header
            x: DpiSettings.scaling(24)
            y: DpiSettings.scaling(24)
            spacing: DpiSettings.scaling(12)
            height: DpiSettings.scaling(32)

            ImageButton {
                objectName: "deviceSettings.back"
                anchors.verticalCenter: parent.verticalCenter
                size: "xs"
                enabledColor: Theme.colorBackgroundPrimary
                source: Theme.isDark ? "qrc:/icons/arrow-back-white.svg" : "qrc:/icons/arrow-back-gray.svg"
                onClicked: root.backClicked()
            }
            Text {
                id: _title
                objectName: "deviceSettings.title"
                height: _header.height
                width: Math.max(0, _panel.width - DpiSettings.scaling(24 + 32 + 12 + 24))
                verticalAlignment: Text.AlignVCenter
                text: qsTr("Редактирование устройства")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: DpiSettings.scaling(16)
                font.weight: Font.DemiBold
                color: Theme.colorTextPrimary
            }
        }

        Flickable {
            id: _form
            objectName: "deviceSettings.form"
            enabled: !root.saving
            x: DpiSettings.scaling(24)
            y: DpiSettings.scaling(80)
            width: Math.max(0, _panel.width - 2 * DpiSettings.scaling(24))
            height: Math.max(0, _panel.height - y - DpiSettings.scaling(16))
            clip: true
            contentWidth: width
            contentHeight: _column.height
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: _column
                x: DpiSettings.scaling(8)
                width: Math.max(0, _form.width - 2 * DpiSettings.scaling(8))
                spacing: DpiSettings.scaling(16)

                TabBar {
                    id: _tabs
                    objectName: "deviceSettings.tabs"
                    spacing: DpiSettings.scaling(16)
                    background: Item {}
                    onCurrentIndexChanged: root.setLevel(currentIndex)

                    VLTabButton {
                        objectName: "tabBasic"
                        text: qsTr("Базовые")
                        isCurrent: _tabs.currentIndex === 0
                    }
                    VLTabButton {
                        objectName: "tabExtended"
                        text: qsTr("Расширенные")
                        isCurrent: _tabs.currentIndex === 1
                    }
                    VLTabButton {
                        objectName: "tabExpert"
                        text: qsTr("Экспертные")
                        isCurrent: _tabs.currentIndex === 2
                    }
                }

                Repeater {
                    objectName: "deviceSettings.rows"
                    model: root.model

                    // The rows read the item's roles through the model
                    // object (the row's own properties carry role names).
                    delegate: DeviceSettingsDelegate {
                        id: _row

                        readonly property var roles: model

                        objectName: "settingRow_" + (roles.name === undefined ? "" : String(roles.name))
                        width: _column.width
                        title: roles.name === undefined || roles.name === null ? "" : String(roles.name)
                        titleLevel: roles.level === undefined ? 0 : roles.level
                        fieldType: roles.dataType === undefined || roles.dataType === null ? "" : roles.dataType
                        fieldOptions: roles.options ? roles.options : []
                        componentType: roles.widgetType === undefined || roles.widgetType === null
                                       ? "" : String(roles.widgetType)
                        error: roles.errorText === undefined || roles.errorText === null ? "" : String(roles.errorText)
                        comment: roles.comment === undefined || roles.comment === null ? "" : String(roles.comment)
                        isTitle: roles.isTitle === true
                        isLoading: roles.isLoading === true
                        isRequired: roles.isRequired === true
                        onlyVariants: roles.onlyVariants === true
                        body: roles.value
                        additionalData: roles.additionalData

                        onBodyInputed: function (newValue) {
                            _row.roles.value = newValue
                        }
                    }
                }
            }
        }
    }

    Footer {
        y: root.height - height
        width: root.width
        color: Theme.colorBackgroundBasic

        // What a save under way tries, and for how long.
        Text {
            id: _progress
            objectName: "deviceSettings.progress"
            anchors.left: parent.left
            anchors.leftMargin: DpiSettings.scaling(20)
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, _buttons.x - DpiSettings.scaling(40))
            visible: root.saving
            text: root.progressText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: DpiSettings.scaling(16)
            color: Theme.colorTextPrimary
        }

        Row {
            id: _buttons
            anchors.right: parent.right
            anchors.rightMargin: DpiSettings.scaling(20)
            height: parent.height
            spacing: DpiSettings.scaling(16)

            TextButton {
                objectName: "deviceSettings.cancelSave"
                anchors.verticalCenter: parent.verticalCenter
                size: "l"
                type: "secondary"
                visible: root.saving
                text: qsTr("Отмена")
                onClicked: root.cancelSaveClicked()
            }
            TextButton {
                objectName: "settingspage.button_save_check"
                anchors.verticalCenter: parent.verticalCenter
                size: "l"
                type: "primary"
                visible: root.visibleTestButton && !root.saving
                text: qsTr("Сохранить и проверить")
                onClicked: root.saveClicked(true)
            }
            TextButton {
                objectName: "settingspage.button_save"
                anchors.verticalCenter: parent.verticalCenter
                size: "l"
                type: "secondary"
                visible: !root.saving
                text: qsTr("Сохранить")
                onClicked: root.saveClicked(false)
            }
        }
    }
}
