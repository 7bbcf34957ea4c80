import QtQuick
import QtQuick.Controls.Basic
import vl4App

// Content of the support dialog: header with a back arrow, the terminal's
// identity, the phone footer, and the confirmation of the data removal,
// which can be confirmed only after a five-second countdown.
Column {
    id: root

    property string pointName: ""
    property string terminalName: ""
    property string domain: ""
    property string partner: ""
    property string email: ""
    property string versioName: ""
    property string supportPhone: ""
    property var networkInfo
    property bool visibleRemoveButton: false
    property bool visibleExitButton: false
    property bool visibleRemoteSupportButton: false
    property bool remoteSupportActive: false
    property string remoteSupportText: ""
    property int timerCount: 5
    property string acceptText: qsTr("Продолжить (%1)").arg(root.timerCount)

    readonly property alias answerDialog: _answerDialog
    readonly property alias countdown: _countdown

    signal openRemoveDialogClicked()
    signal backClicked()
    signal allStopAndRemove()
    signal remoteSupportClicked()

    function openAnswerDialog() {
        _answerDialog.open()
    }

    function _resetCountdown() {
        _countdown.stop()
        root.timerCount = 5
    }

    Rectangle {
        id: _panel
        objectName: "supportPanel"
        width: root.width
        height: root.height - DpiSettings.scaling(104)
        radius: DpiSettings.scaling(12)
        color: Theme.colorBackgroundPrimary

        Row {
            x: DpiSettings.scaling(24)
            y: DpiSettings.scaling(24)
            height: DpiSettings.scaling(48)
            spacing: DpiSettings.scaling(12)

            ImageButton {
                objectName: "supportBackButton"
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
                text: qsTr("Техническая поддержка")
                textFormat: Text.PlainText
            }
        }

        SupportView {
            objectName: "supportView"
            x: DpiSettings.scaling(24)
            y: DpiSettings.scaling(92)
            width: _panel.width - DpiSettings.scaling(48)
            height: _panel.height - DpiSettings.scaling(92) - DpiSettings.scaling(24)
            pointName: root.pointName
            terminalName: root.terminalName
            domain: root.domain
            partner: root.partner
            email: root.email
            versioName: root.versioName
            networkInfo: root.networkInfo
            visibleRemoveButton: root.visibleRemoveButton
            visibleExitButton: root.visibleExitButton
            visibleRemoteSupportButton: root.visibleRemoteSupportButton
            remoteSupportActive: root.remoteSupportActive
            remoteSupportText: root.remoteSupportText

            onRemoveAllClicked: root.openRemoveDialogClicked()
            onLogoutClicked: Qt.quit()
            onRemoteSupportClicked: root.remoteSupportClicked()
        }
    }

    SupportPhoneView {
        objectName: "supportPhoneView"
        width: root.width
        height: DpiSettings.scaling(104)
        phone: root.supportPhone
        isLogoutVisible: false
    }

    StatusDialog {
        id: _answerDialog
        objectName: "removeAnswerDialog"
        // Dimmed only: a blur of the window would cover the support panel.
        backgroundItem: null
        text: qsTr("Удалять данные можно только по рекомендации технической поддержки")
        body: qsTr("Вы уверены что хотите продолжить?")
        isError: false
        acceptText: root.timerCount !== 0 ? root.acceptText : qsTr("Продолжить")
        enableAccept: root.timerCount === 0

        onOpened: _countdown.start()
        onClosed: root._resetCountdown()
        onAccepted: {
            root.allStopAndRemove()
            _answerDialog.close()
        }
        onRejected: _answerDialog.close()
    }

    Timer {
        id: _countdown
        objectName: "removeCountdown"
        interval: 1000
        repeat: true
        onTriggered: {
            if (root.timerCount !== 0)
                root.timerCount -= 1
            else
                stop()
        }
    }
}
