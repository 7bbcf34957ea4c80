import QtQuick
import QtQuick.Controls.Basic
import vl4App

// Lock page: a cook unlocks the terminal with a personal four-digit PIN,
// checked by the "auth_pin_code" flow.
IPage {
    id: root

    readonly property alias loginWidget: _loginWidget

    signal userSigned()
    signal supportClicked()

    // Sends a complete code to the sign-in flow.
    function checkCode(code) {
        _loginWidget.showWaiter()
        _loginWidget.disableNumpad()
        appCore.dispatch("auth_pin_code", { "code": code }, function (refused) {
            _loginWidget.enableNumpad()
            _loginWidget.hideWaiter()
            // Only an explicit "found" answer unlocks; anything else is a refusal,
            // shown with the flow's own text (a wrong code, or a store failure).
            if (refused !== false) {
                _loginWidget.errorText = typeof refused === "string" && refused !== "" ? refused : qsTr("Неверный код")
                _loginWidget.errorCode()
                return
            }
            _loginWidget.clearCode()
            root.userSigned()
        })
    }

    function activate() {
        _loginWidget.clearCode()
        _helpPopup.open()
    }

    isScrollPageVisible: false
    visibleRemoveButton: false
    numpadKeyPressed: function (number) { _loginWidget.inputKeyboard(number) }
    keyZeroPressed: function () { _loginWidget.inputKeyboard(0) }
    backSpaceToClosePressed: function () { _loginWidget.popKeyBoard() }

    StackView.onActivated: root.activate()
    StackView.onDeactivating: _helpPopup.close()

    background: AuthBackground {}

    Image {
        objectName: "venueLogo"
        x: DpiSettings.scaling(40)
        y: DpiSettings.scaling(40)
        height: DpiSettings.scaling(88)
        fillMode: Image.PreserveAspectFit
        source: appCore.authPage ? appCore.authPage.logo : ""
    }

    ImageButton {
        objectName: "helpButton"
        x: DpiSettings.scaling(40)
        y: _bottomColumn.y - height - DpiSettings.scaling(24)
        size: "xs"
        type: "clear"
        source: "qrc:/icons/question_white.svg"
        onClicked: _helpPopup.open()
    }

    HelpPopup {
        id: _helpPopup
        x: DpiSettings.scaling(40)
        y: _bottomColumn.y - height - DpiSettings.scaling(58)
    }

    Column {
        id: _bottomColumn
        x: DpiSettings.scaling(40)
        y: root.height - height - DpiSettings.scaling(40)
        spacing: DpiSettings.scaling(20)

        Image {
            width: DpiSettings.scaling(220)
            height: DpiSettings.scaling(28)
            fillMode: Image.PreserveAspectFit
            source: "qrc:/icons/logo/vl-logo-kitchen.svg"
        }

        Label {
            objectName: "versionLabel"
            font.pixelSize: DpiSettings.scaling(14)
            font.weight: Font.Normal
            color: Theme.isDark ? Theme.colorTextCaption : Theme.colorTextButton
            text: qsTr("Версия приложения %1").arg(appCore.authPage ? appCore.authPage.shortVersionString : "")
            textFormat: Text.PlainText
        }
    }

    LoginCodeWidget {
        id: _loginWidget
        objectName: "loginCodeWidget"
        width: DpiSettings.scaling(428)
        height: Math.min(root.height - DpiSettings.scaling(16), DpiSettings.scaling(760))
        x: root.width - width - DpiSettings.scaling(8)
        y: (root.height - height) / 2

        onInput: (code) => root.checkCode(code)
        onSupportClicked: root.supportClicked()
        onExitClicked: Qt.quit()
    }
}
