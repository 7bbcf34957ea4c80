import QtQuick
import vl4App

// The outcome of one diagnostics run of a register's exchange with the fiscal
// data operator: label and value rows under a header with a back arrow. The
// register's texts are shown as plain text and wrap inside their rows.
Rectangle {
    id: root

    property int notSentCount: 0
    property int notSentFirstDocNumber: 0
    property string notSentFirstDocDateTime: ""
    property string lastSuccessKeysUpdate: ""
    property int networkCode: 0
    property string networkDescription: ""
    property int ofdCode: 0
    property string ofdDescription: ""
    property int fnCode: 0
    property string fnDescription: ""
    property int documentNumber: 0
    property int fnCommandCode: 0
    property string lastSuccessConnectionDateTime: ""
    property bool dataForSendIsEmpty: false

    readonly property var model: {
        const rows = [
            { "key": qsTr("Количество неотправленных ФД"), "value": String(notSentCount) },
            { "key": qsTr("Номер первого неотправленного ФД"), "value": String(notSentFirstDocNumber) },
            { "key": qsTr("Ошибка сети"), "value": networkDescription === "" ? "-" : networkDescription },
            { "key": qsTr("Код ошибки сети"), "value": String(networkCode) },
            { "key": qsTr("Ошибка ОФД"), "value": ofdDescription === "" ? "-" : ofdDescription },
            { "key": qsTr("Код ошибки ОФД"), "value": String(ofdCode) },
            { "key": qsTr("Ошибка фискального накопителя"), "value": fnDescription === "" ? "-" : fnDescription },
            { "key": qsTr("Код ошибки фискального накопителя"), "value": String(fnCode) },
            { "key": qsTr("Номер ФД, на котором произошла ошибка"), "value": String(documentNumber) },
            { "key": qsTr("Команда ФН, на которой произошла ошибка"), "value": String(fnCommandCode) },
            { "key": qsTr("Контейнер для отправки пуст"), "value": dataForSendIsEmpty ? qsTr("Да") : qsTr("Нет") }
        ]
        if (isDate(notSentFirstDocDateTime))
            rows.push({ "key": qsTr("Дата и время первого неотправленного ФД"), "value": dateText(notSentFirstDocDateTime) })
        if (isDate(lastSuccessConnectionDateTime))
            rows.push({ "key": qsTr("Дата и время последнего успешного соединения с ОФД"),
                        "value": dateText(lastSuccessConnectionDateTime) })
        if (isDate(lastSuccessKeysUpdate))
            rows.push({ "key": qsTr("Дата и время последнего успешного обновления ключей"),
                        "value": dateText(lastSuccessKeysUpdate) })
        return rows
    }
    readonly property alias listView: _list

    signal backClicked()

    // Whether a date-time text of the register names a date: the registers
    // answer "no such date" (no unsent document, never connected) with their
    // zero date, the start of 1970, which has no row.
    function isDate(text) {
        if (text === "")
            return false
        const date = new Date(text)
        return isNaN(date.getTime()) || date.getFullYear() > 1970
    }

    // A date-time text of the register (ISO 8601) as day, month and time in
    // the screen's language; a text that is no date is shown as it came.
    function dateText(text) {
        const date = new Date(text)
        return isNaN(date.getTime()) ? String(text) : date.toLocaleString(Utils.uiLocale(), "dd MMM hh:mm")
    }

    radius: DpiSettings.scaling(12)
    color: Theme.colorBackgroundBasic

    Row {
        id: _header
        x: DpiSettings.scaling(24)
        y: DpiSettings.scaling(24)
        spacing: DpiSettings.scaling(12)
        height: DpiSettings.scaling(32)

        ImageButton {
            objectName: "diagnostics.back"
            anchors.verticalCenter: parent.verticalCenter
            size: "xs"
            enabledColor: Theme.colorBackgroundPrimary
            source: "qrc:/icons/arrow-back-white.svg"
            onClicked: root.backClicked()
        }
        Text {
            height: _header.height
            verticalAlignment: Text.AlignVCenter
            text: qsTr("Диагностика ОФД")
            textFormat: Text.PlainText
            font.pixelSize: DpiSettings.scaling(16)
            font.weight: Font.DemiBold
            color: Theme.colorTextPrimary
        }
    }

    ListView {
        id: _list
        objectName: "diagnostics.list"
        x: DpiSettings.scaling(24)
        y: DpiSettings.scaling(92)
        width: Math.max(0, root.width - 2 * DpiSettings.scaling(24))
        height: Math.max(0, root.height - y)
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        model: root.model

        delegate: Item {
            id: _row

            required property var modelData
            required property int index

            objectName: "diagnosticsRow" + index
            width: _list.width
            // A long text grows its row (the labels wrap); short rows keep
            // the common height.
            height: Math.max(DpiSettings.scaling(38), _key.implicitHeight, _value.implicitHeight)
                    + DpiSettings.scaling(8)

            Text {
                id: _key
                objectName: "diagnosticsKey"
                width: Math.min(DpiSettings.scaling(450), (_row.width - DpiSettings.scaling(32)) / 2)
                height: _row.height - DpiSettings.scaling(8)
                verticalAlignment: Text.AlignVCenter
                text: _row.modelData.key
                textFormat: Text.PlainText
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                font.pixelSize: DpiSettings.scaling(14)
                color: Theme.colorTextSecondary
            }
            Text {
                id: _value
                objectName: "diagnosticsValue"
                x: _key.width
                width: Math.max(0, _row.width - DpiSettings.scaling(32) - _key.width)
                height: _row.height - DpiSettings.scaling(8)
                verticalAlignment: Text.AlignVCenter
                text: _row.modelData.value
                textFormat: Text.PlainText
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                font.pixelSize: DpiSettings.scaling(14)
                color: Theme.colorTextPrimary
            }
            VLDivider {
                y: _row.height - 1
                width: _row.width
                height: 1
            }
        }
    }
}
