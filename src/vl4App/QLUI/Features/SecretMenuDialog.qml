import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import vl4App

// The service menu: a four-digit access code typed on a keypad, then the
// switches for HTTPS and for ignoring TLS errors, the lowest uploaded log
// level, the database removal (until the first sign-in) and apply/cancel.
// It collects only the settings the user touched and hands them on; it
// stores nothing itself.
Dialog {
    id: root

    property var backgroundItem: T.ApplicationWindow.contentItem
    property string errorText: ""
    property var changedValue: ({})
    property bool visibleRemoveDB: false
    property bool useHttps: true
    property bool ignoreSslErros: true
    property int lvlPushLog: 3
    // Checks a typed code; the code itself is known only to the checker.
    property var codeChecker: function (code) { return false }

    readonly property alias pages: _pages
    readonly property alias codeInput: _code

    signal saveClicked(var values)
    signal removeDbClicked()

    function onPasswordEntered() {
        let right = false
        try {
            right = root.codeChecker(_code.password) === true
        } catch (e) {
            right = false
        }
        if (right) {
            _pages.currentIndex = 1
        } else {
            root.errorText = qsTr("Неправильный пароль")
            _code.reset()
        }
    }

    function change(key, value) {
        const next = Object.assign({}, root.changedValue)
        next[key] = value
        root.changedValue = next
    }

    parent: T.Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    width: DpiSettings.scaling(350)
    height: DpiSettings.scaling(600)
    padding: 0
    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape

    onClosed: {
        _pages.currentIndex = 0
        _code.reset()
        root.errorText = ""
        root.changedValue = {}
    }
    // Each opening shows the settings as they are now, not as they were
    // last chosen.
    onOpened: {
        _pages.currentIndex = 0
        _https.checked = root.useHttps
        _ignoreSsl.checked = root.ignoreSslErros
        _logLevel.currentIndex = root.lvlPushLog
    }

    T.Overlay.modal: Rectangle {
        color: "#AA000000"

        BlurredBackdrop {
            z: -1
            anchors.fill: parent
            source: root.backgroundItem ? root.backgroundItem : null
            radius: DpiSettings.scaling(48)
            visible: !!root.backgroundItem
        }
    }

    background: Rectangle {
        radius: DpiSettings.scaling(12)
        color: Theme.colorBackgroundPrimary
    }

    contentItem: Item {
        // The pages change only by the code check and by closing.
        StackLayout {
            id: _pages
            objectName: "secretMenu.pages"
            x: DpiSettings.scaling(20)
            y: DpiSettings.scaling(24)
            width: root.width - DpiSettings.scaling(40)
            height: root.height - DpiSettings.scaling(48)
            clip: true

            // The access code.
            Column {
                id: _codePage
                spacing: DpiSettings.scaling(20)

                VLOTPInput {
                    id: _code
                    objectName: "secretMenu.code"
                    anchors.horizontalCenter: parent.horizontalCenter
                    isError: root.errorText.trim() !== ""
                    onFilled: root.onPasswordEntered()
                }
                Item {
                    width: _codePage.width
                    height: DpiSettings.scaling(24)

                    Text {
                        objectName: "secretMenu.error"
                        anchors.centerIn: parent
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        visible: root.errorText.trim() !== ""
                        text: root.errorText
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: DpiSettings.scaling(16)
                        font.bold: true
                        color: Theme.colorRed
                    }
                }
                Numpad {
                    objectName: "secretMenu.keypad"
                    anchors.horizontalCenter: parent.horizontalCenter
                    enableComma: false
                    onNumpadClicked: function (num) {
                        root.errorText = ""
                        _code.addLetter(String(num))
                    }
                    onDeleteClicked: _code.popLetter()
                }
                Item {
                    width: _codePage.width
                    height: Math.max(0, _pages.height - y - DpiSettings.scaling(68))
                }
                TextButton {
                    objectName: "secretMenu.cancelCode"
                    width: _codePage.width
                    size: "m"
                    text: qsTr("Отмена")
                    onClicked: root.reject()
                }
            }

            // The settings.
            Column {
                id: _settingsPage
                spacing: DpiSettings.scaling(20)

                Row {
                    width: _settingsPage.width
                    spacing: DpiSettings.scaling(12)

                    Text {
                        width: DpiSettings.scaling(150)
                        height: DpiSettings.scaling(40)
                        verticalAlignment: Text.AlignVCenter
                        text: qsTr("Использовать https")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: DpiSettings.scaling(14)
                        color: Theme.colorTextPrimary
                    }
                    Item {
                        width: _settingsPage.width - DpiSettings.scaling(162)
                        height: DpiSettings.scaling(40)

                        VLSwitch {
                            id: _https
                            objectName: "secretMenu.https"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            checked: root.useHttps
                            onToggled: root.change("useHttps", checked)
                        }
                    }
                }
                Row {
                    width: _settingsPage.width
                    spacing: DpiSettings.scaling(12)

                    Text {
                        width: DpiSettings.scaling(150)
                        height: DpiSettings.scaling(40)
                        verticalAlignment: Text.AlignVCenter
                        text: qsTr("Игнорировать ошибки ssl")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: DpiSettings.scaling(14)
                        color: Theme.colorTextPrimary
                    }
                    Item {
                        width: _settingsPage.width - DpiSettings.scaling(162)
                        height: DpiSettings.scaling(40)

                        VLSwitch {
                            id: _ignoreSsl
                            objectName: "secretMenu.ignoreSsl"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            checked: root.ignoreSslErros
                            onToggled: root.change("ignoreSslError", checked)
                        }
                    }
                }
                Row {
                    width: _settingsPage.width
                    height: DpiSettings.scaling(48)
                    spacing: DpiSettings.scaling(12)

                    Text {
                        width: DpiSettings.scaling(150)
                        height: parent.height
                        verticalAlignment: Text.AlignVCenter
                        text: qsTr("Отрпавляемые логи")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: DpiSettings.scaling(14)
                        color: Theme.colorTextPrimary
                    }
                    VLComboBox {
                        id: _logLevel
                        objectName: "secretMenu.logLevel"
                        width: _settingsPage.width - DpiSettings.scaling(162)
                        height: parent.height
                        model: ["Debug", "Info", "Warning", "Critical", "Fatal"]
                        currentIndex: root.lvlPushLog
                        onActivated: function (index) {
                            root.change("lvlPushLog", index)
                        }
                    }
                }
                Item {
                    width: _settingsPage.width
                    height: Math.max(0, _pages.height - y - DpiSettings.scaling(root.visibleRemoveDB ? 112 : 72))
                }
                TextButton {
                    objectName: "secretMenu.removeDb"
                    width: _settingsPage.width
                    size: "xs"
                    type: "attention-stroke"
                    visible: root.visibleRemoveDB
                    text: qsTr("Удалить БД")
                    onClicked: root.removeDbClicked()
                }
                Row {
                    width: _settingsPage.width
                    spacing: DpiSettings.scaling(16)

                    TextButton {
                        objectName: "secretMenu.apply"
                        width: _settingsPage.width / 2 - DpiSettings.scaling(8)
                        size: "s"
                        type: "secondary"
                        text: qsTr("Применить")
                        onClicked: root.saveClicked(root.changedValue)
                    }
                    TextButton {
                        objectName: "secretMenu.cancel"
                        width: _settingsPage.width / 2 - DpiSettings.scaling(8)
                        size: "s"
                        type: "attention-stroke"
                        text: qsTr("Отмена")
                        onClicked: root.close()
                    }
                }
            }
        }
    }
}
