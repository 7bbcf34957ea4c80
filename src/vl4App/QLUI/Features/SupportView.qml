import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import vl4App

// The terminal's identity for support (domain, point, terminal, partner,
// e-mail, version, networks), the remote support button with the session's
// state, and the removal and exit buttons.
Item {
    id: root

    property string pointName: ""
    property string terminalName: ""
    property string domain: ""
    property string partner: ""
    property string email: ""
    property string versioName: ""
    property var networkInfo
    property bool visibleRemoveButton: false
    property bool visibleExitButton: false
    // Remote support: offered, running (the button then ends it), and what
    // the session reports (the code to give the operator, an error).
    property bool visibleRemoteSupportButton: false
    property bool remoteSupportActive: false
    property string remoteSupportText: ""

    readonly property string networkText: root.networkLines(root.networkInfo)

    signal removeAllClicked()
    signal logoutClicked()
    signal remoteSupportClicked()

    // "name: ip, mask" and a line feed for every network entry.
    function networkLines(entries) {
        if (!entries || entries.length === undefined)
            return ""
        let text = ""
        for (let i = 0; i < entries.length; ++i) {
            const entry = entries[i] || {}
            text += String(entry.name === undefined ? "" : entry.name) + ": "
                    + String(entry.ip === undefined ? "" : entry.ip) + ", "
                    + String(entry.mask === undefined ? "" : entry.mask) + "\n"
        }
        return text
    }

    Flickable {
        objectName: "supportInfoArea"
        width: root.width
        height: root.height - _buttons.height - DpiSettings.scaling(12)
        contentWidth: width
        contentHeight: _info.implicitHeight
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: _info
            width: parent.width
            spacing: DpiSettings.scaling(12)

            VLTitleValueText {
                Layout.fillWidth: true
                title: qsTr("Домен")
                value: root.domain
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: DpiSettings.scaling(12)

                VLTitleValueText {
                    Layout.preferredWidth: (_info.width - DpiSettings.scaling(12)) / 2
                    title: qsTr("Имя точки")
                    value: root.pointName
                }

                VLTitleValueText {
                    Layout.fillWidth: true
                    title: qsTr("Название терминала")
                    value: root.terminalName
                }
            }

            VLTitleValueText {
                Layout.fillWidth: true
                title: qsTr("Партнёр")
                value: root.partner
            }

            VLTitleValueText {
                Layout.fillWidth: true
                title: qsTr("E-mail")
                value: root.email
            }

            VLTitleValueText {
                Layout.fillWidth: true
                title: qsTr("Версия приложения")
                value: root.versioName
            }

            VLTitleValueText {
                objectName: "networksEntry"
                Layout.fillWidth: true
                clip: true
                title: qsTr("Сети")
                value: root.networkText
            }
        }
    }

    Column {
        id: _buttons
        y: root.height - height
        width: root.width
        spacing: DpiSettings.scaling(12)

        Label {
            objectName: "remoteSupportText"
            width: parent.width
            visible: root.visibleRemoteSupportButton && root.remoteSupportText !== ""
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: DpiSettings.scaling(14)
            color: Theme.colorTextPrimary
            text: root.remoteSupportText
            textFormat: Text.PlainText
        }

        TextButton {
            objectName: "remoteSupportButton"
            width: parent.width
            size: "s"
            type: "secondary"
            text: root.remoteSupportActive ? qsTr("Завершить удалённую поддержку") : qsTr("Удалённая поддержка")
            visible: root.visibleRemoteSupportButton
            onClicked: root.remoteSupportClicked()
        }

        TextButton {
            objectName: "removeAllButton"
            width: parent.width
            size: "s"
            type: "attention"
            beforeIcon: "qrc:/icons/trash-white.svg"
            text: qsTr("Удалить все данные")
            visible: root.visibleRemoveButton
            onClicked: root.removeAllClicked()
        }

        TextButton {
            objectName: "logoutButton"
            width: parent.width
            size: "s"
            type: "attention-stroke"
            beforeIcon: "qrc:/icons/logout-red.svg"
            text: qsTr("Выйти из приложения")
            visible: root.visibleExitButton
            onClicked: root.logoutClicked()
        }
    }
}
