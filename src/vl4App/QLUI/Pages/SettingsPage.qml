import QtQuick
import QtQuick.Controls.Basic
import vl4App

// The settings screen: the sectioned list of entries on the left and the
// panel of the chosen entry on the right. Theme and language are switched
// through the settings page object.
IPage {
    id: root

    // The application core (context property "appCore"); tests hand in a
    // stand-in with the same members.
    property var core: typeof appCore !== "undefined" ? appCore : null
    readonly property var pageObject: core ? core.settingspage : null

    property string headerTitle: qsTr("Настройки")
    // The action whose panel is shown, and the one shown before it.
    property string currentAction: ""
    property string previousAction: ""
    readonly property alias panel: _panelLoader
    readonly property alias settingsList: _settingsList

    signal backClicked()

    // The panel of an entry; null for an entry without a panel.
    function panelFor(action) {
        switch (action) {
        case "open_theme":
            return _themePanel
        case "open_language":
            return _languagePanel
        case "open_terminal":
        case "open_printer":
            return _notYetPanel
        case "open_mqtt":
            return _devicesPanel
        default:
            return null
        }
    }

    // What an entry whose settings this terminal does not offer yet says
    // instead of an empty panel.
    function missingText(action) {
        switch (action) {
        case "open_terminal":
            return qsTr("Настройка кассовой техники пока недоступна на этом терминале")
        case "open_printer":
            return qsTr("Настройка принтеров пока недоступна на этом терминале")
        default:
            return ""
        }
    }

    function openPanel(action) {
        if (action === currentAction)
            return
        previousAction = currentAction
        currentAction = action
        _panelLoader.sourceComponent = panelFor(action)
    }

    function showError(title, text) {
        return Utils.showErrorDialog(root, title, text)
    }

    function showSuccess(title, text) {
        return Utils.showSuccessDialog(root, title, text)
    }

    isScrollPageVisible: false
    backSpaceToClosePressed: function () {
        root.backClicked()
    }
    modelPopup: [
        {
            "type": "kitchen",
            "icon": Theme.isDark ? "qrc:/icons/chef-white.svg" : "qrc:/icons/chef-gray.svg",
            "text": qsTr("Экран повара")
        },
        {
            "type": "support",
            "icon": Theme.isDark ? "qrc:/icons/support-white.svg" : "qrc:/icons/support-gray.svg",
            "text": qsTr("Техническая поддержка")
        }
    ]

    SettingsWidget {
        id: _settingsList
        objectName: "settingsList"
        x: DpiSettings.scaling(8)
        y: DpiSettings.scaling(88)
        width: DpiSettings.scaling(356)
        height: Math.max(0, root.height - DpiSettings.scaling(88) - DpiSettings.scaling(8))
        onClicked: function (action) {
            root.openPanel(action)
        }
    }

    Loader {
        id: _panelLoader
        objectName: "settingsPanel"
        x: DpiSettings.scaling(372)
        y: DpiSettings.scaling(88)
        width: Math.max(0, root.width - DpiSettings.scaling(372) - DpiSettings.scaling(8))
        height: Math.max(0, root.height - DpiSettings.scaling(88) - DpiSettings.scaling(8))
    }

    Component {
        id: _themePanel

        SelectSettingsWidget {
            objectName: "themePanel"
            model: root.pageObject ? root.pageObject.themeModel : []
            currentAction: Theme.theme
            onClicked: function (theme) {
                if (root.pageObject)
                    root.pageObject.setTheme(theme)
            }
        }
    }

    Component {
        id: _devicesPanel

        MqttDeviceWidget {
            objectName: "devicesPanel"
            model: root.core && root.core.localSyncDBService && root.core.localSyncDBService.deviceModel
                   ? root.core.localSyncDBService.deviceModel : null
        }
    }

    Component {
        id: _languagePanel

        SelectSettingsWidget {
            objectName: "languagePanel"
            model: root.pageObject ? root.pageObject.langModel : []
            currentAction: root.pageObject && root.pageObject.currentLang && root.pageObject.currentLang.action
                           ? root.pageObject.currentLang.action : ""
            onClicked: function (lang) {
                if (root.pageObject)
                    root.pageObject.setLang(lang)
            }
        }
    }

    Component {
        id: _notYetPanel

        Rectangle {
            objectName: "notYetPanel"
            color: Theme.colorBackgroundBasic
            radius: DpiSettings.scaling(12)

            Text {
                objectName: "notYetText"
                x: DpiSettings.scaling(24)
                y: DpiSettings.scaling(24)
                width: parent.width - DpiSettings.scaling(48)
                text: root.missingText(root.currentAction)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: DpiSettings.scaling(16)
                color: Theme.colorTextSecondary
            }
        }
    }
}
