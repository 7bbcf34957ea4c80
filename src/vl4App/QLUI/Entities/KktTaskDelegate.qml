import QtQuick
import vl4App

// One fiscal task of the task manager: time, register, task, state and the
// actions in five equal columns (a task still waiting in the queue for its
// register is cancelled, a task that did not succeed is repeated, a task
// flagged for a check, or a sale whose outcome is not known, is settled by a
// person instead, and a settled one reads "Проверено" with the person's
// name); expanded (while it is the list's
// current row) the error code, the error text, the command and the register's
// answer, their fields named as the register screens name them.
// A task is named as the screens name it (a custom task by its command's
// type); the command and the answer are shown as labelled fields, plain
// text like every text of the register.
Item {
    id: root

    required property int index
    required property string uuid
    required property string kktName
    required property var updatedAt
    required property string taskName
    required property bool isCompleted
    required property bool isQueued
    required property var jsonTask
    required property var jsonAnswer
    required property var errorCode
    required property var errorMessage
    // Who checked a task flagged for a check ("" when nobody did).
    required property var checkedBy
    // A sale whose outcome on the register is not known, and whether its
    // receipt has its fiscal record already.
    required property var outcomeUnknown
    required property var receiptRecorded

    readonly property int code: Number(errorCode) || 0
    // A sale whose outcome is not known and whose receipt has its record:
    // nothing to check, nothing to repeat.
    readonly property bool recordedElsewhere: outcomeUnknown === true && receiptRecorded === true
    // A task a person must check on the register (its outcome is not known,
    // or its record does not fit the receipt), and one that never reached the
    // register and went again (its new execution has a row of its own).
    readonly property bool needsCheck: code === -15 || (outcomeUnknown === true && !recordedElsewhere)
    readonly property bool sentAgain: code === -16
    // A flagged task a person checked on the register: settled.
    readonly property bool settled: code === -17
    readonly property string checkerName: checkedBy === undefined || checkedBy === null ? "" : String(checkedBy)
    readonly property string errorText: errorMessage === undefined || errorMessage === null ? "" : String(errorMessage)

    readonly property bool isCurrentItem: ListView.view ? ListView.view.currentIndex === index : false

    readonly property var taskNames: ({
        "OpenShift": qsTr("Открытие смены"),
        "CloseShift": qsTr("Закрытие смены"),
        "getDeviceStatus": qsTr("Запрос состояния ККТ"),
        "SyncDataTime": qsTr("Установка даты и времени"),
        "CashIn": qsTr("Внесение наличных"),
        "CashOut": qsTr("Изъятие наличных"),
        "Sell": qsTr("Чек прихода"),
        "SellReturn": qsTr("Чек возврата прихода"),
        "Buy": qsTr("Чек расхода"),
        "BuyReturn": qsTr("Чек возврата расхода"),
        "BeginMarkingCodeValidation": qsTr("Начать проверку КМ"),
        "GetMarkingCodeValidationStatus": qsTr("Получить результат проверки КМ"),
        "AcceptMarkingCode": qsTr("Принять реализацию КМ"),
        "DeclineMarkingCode": qsTr("Отказаться от реализации КМ"),
        "ClearKmBuffer": qsTr("Очистить таблицу проверенных КМ ФН-М"),
        "CancelMarkingCodeValidation": qsTr("Прервать проверку КМ"),
        "Print": qsTr("Нефискальная печать"),
        "LongDeviceStatus": qsTr("Получение информации о кассе"),
        "GetFDOExchangeStatus": qsTr("Получение информации об ОФД"),
        "GetTableData": qsTr("Получение информации о ФН"),
        "XReport": qsTr("X-отчет"),
        "OpenCashDraw": qsTr("Открытие денежного ящика"),
        "LastDocument": qsTr("Запрос последнего документа"),
        "MarkingCheck": qsTr("Проверка КМ"),
        "MarkingAccept": qsTr("Приём КМ")
    })

    // The commands of a custom task by their "type".
    readonly property var commandNames: ({
        "openShift": taskNames["OpenShift"],
        "closeShift": taskNames["CloseShift"],
        "reportX": taskNames["XReport"],
        "cashIn": taskNames["CashIn"],
        "cashOut": taskNames["CashOut"],
        "sell": taskNames["Sell"],
        "sellReturn": taskNames["SellReturn"],
        "buy": taskNames["Buy"],
        "buyReturn": taskNames["BuyReturn"],
        "getDeviceStatus": taskNames["getDeviceStatus"],
        "getDeviceInfo": qsTr("Получение информации о кассе"),
        "getFnInfo": qsTr("Получение информации о ФН"),
        "ofdExchangeStatus": qsTr("Получение информации об ОФД"),
        "getRegistrationInfo": qsTr("Получение регистрационных данных")
    })

    // The labels of the fields of commands and answers.
    readonly property var fieldNames: ({
        "type": qsTr("Тип"),
        "operator": qsTr("Кассир"),
        "name": qsTr("Имя"),
        "vatin": qsTr("ИНН"),
        "cashSum": qsTr("Сумма"),
        "sum": qsTr("Сумма"),
        "total": qsTr("Итого"),
        "items": qsTr("Позиции"),
        "payments": qsTr("Оплаты"),
        "quantity": qsTr("Количество"),
        "price": qsTr("Цена"),
        "taxationType": qsTr("Система налогообложения"),
        "shiftNumber": qsTr("Номер смены"),
        "fiscalDocumentNumber": qsTr("Номер фискального документа"),
        "fiscalDocumentSign": qsTr("Фискальный признак"),
        "text": qsTr("Текст"),
        // As the register card and the operator diagnostics name them.
        "serial": qsTr("Заводской номер ККТ"),
        "serialNumber": qsTr("Заводской номер ККТ"),
        "fnNumber": qsTr("Номер фискального накопителя"),
        "fnVersion": qsTr("Версия фискального накопителя"),
        "configurationVersion": qsTr("Версия конфигурации ККТ"),
        "ffdVersion": qsTr("Версия ФФД"),
        "fnFfdVersion": qsTr("Версия ФФД фискального накопителя"),
        "numberOfRegistrations": qsTr("Количество проведенных регистраций"),
        "registrationsRemaining": qsTr("Количество оставшихся регистраций"),
        "validityDate": qsTr("Срок действия фискального накопителя"),
        "registrationNumber": qsTr("Регистрационный номер"),
        "shiftState": qsTr("Состояние смены"),
        "ofdName": qsTr("ОФД"),
        "notSentCount": qsTr("Количество неотправленных ФД"),
        "notSentFirstDocNumber": qsTr("Номер первого неотправленного ФД"),
        "notSentFirstDocDateTime": qsTr("Дата и время первого неотправленного ФД"),
        "lastSuccessConnectionDateTime": qsTr("Дата и время последнего успешного соединения с ОФД"),
        "lastSuccessKeysUpdate": qsTr("Дата и время последнего успешного обновления ключей"),
        "dataForSendIsEmpty": qsTr("Контейнер для отправки пуст"),
        "documentNumber": qsTr("Номер ФД, на котором произошла ошибка"),
        "fnCommandCode": qsTr("Команда ФН, на которой произошла ошибка"),
        "network": qsTr("Ошибки сети"),
        "ofd": qsTr("ОФД"),
        "fn": qsTr("Фискальный накопитель"),
        "code": qsTr("Код ошибки"),
        "description": qsTr("Описание"),
        "fiscalParams": qsTr("Фискальные данные"),
        "fiscalDocumentDateTime": qsTr("Дата и время документа"),
        "fiscalReceiptNumber": qsTr("Номер чека за смену"),
        "fnsUrl": qsTr("Сайт ФНС"),
        "last_document": qsTr("Последний документ"),
        "openDocument": qsTr("Открытый документ"),
        "status": qsTr("Состояние"),
        "warnings": qsTr("Предупреждения"),
        "errors": qsTr("Ошибки"),
        "amount": qsTr("Сумма"),
        "device": qsTr("ККТ"),
        "organization": qsTr("Организация"),
        "taxationTypes": qsTr("Системы налогообложения"),
        "version": qsTr("Версия")
    })

    signal clicked()
    signal repeatClicked(string uuid)
    signal cancelClicked(string uuid)
    signal checkClicked(string uuid)

    function bodyOf(json) {
        if (json !== null && typeof json === "object")
            return json
        try {
            const parsed = JSON.parse(String(json))
            return parsed !== null && typeof parsed === "object" ? parsed : null
        } catch (e) {
            return null
        }
    }

    function taskText(name) {
        if (taskNames.hasOwnProperty(name))
            return taskNames[name]
        if (name !== "Custom" && name !== "")
            return name
        // A custom task: named by its command.
        const body = bodyOf(jsonTask)
        const type = body && typeof body.type === "string" ? body.type : ""
        if (commandNames.hasOwnProperty(type))
            return commandNames[type]
        return type !== "" ? type : qsTr("Служебное задание")
    }

    function fieldName(key) {
        return fieldNames.hasOwnProperty(key) ? fieldNames[key] : key
    }

    function valueText(value) {
        if (value === null || value === undefined || value === "")
            return "—"
        if (value === true)
            return qsTr("Да")
        if (value === false)
            return qsTr("Нет")
        if (Array.isArray(value))
            return value.map(valueText).join("; ")
        if (typeof value === "object")
            return Object.keys(value).map(function (key) { return fieldName(key) + ": " + valueText(value[key]) })
                         .join(", ")
        return String(value)
    }

    // A command or an answer as one line per field ("Label: value"); a text
    // that is not a JSON object as it came.
    function fieldsText(json) {
        const body = bodyOf(json)
        if (!body)
            return json === undefined || json === null ? "" : String(json)
        return Object.keys(body).map(function (key) {
            const value = key === "type" && commandNames.hasOwnProperty(body[key])
                    ? commandNames[body[key]] + " (" + body[key] + ")" : valueText(body[key])
            return fieldName(key) + ": " + value
        }).join("\n")
    }

    function answerShown(answer) {
        return JSON.stringify(answer === undefined || answer === null ? "" : answer).length > 4
    }

    width: ListView.view ? ListView.view.width : (parent ? parent.width : 0)
    height: isCurrentItem ? _content.height + DpiSettings.scaling(28) : DpiSettings.scaling(64)
    clip: true

    Behavior on height {
        NumberAnimation { duration: 250; easing.type: Easing.Linear }
    }

    Column {
        id: _content
        width: root.width

        Row {
            id: _summary
            objectName: "taskSummary"
            x: DpiSettings.scaling(8)
            width: Math.max(0, root.width - 2 * DpiSettings.scaling(8))
            height: DpiSettings.scaling(64)

            readonly property real column: width / 5

            Text {
                objectName: "taskTime"
                width: _summary.column
                height: _summary.height
                verticalAlignment: Text.AlignVCenter
                // In the interface language: Qt.formatDateTime writes English month names.
                text: new Date(Number(root.updatedAt) * 1000).toLocaleString(Utils.uiLocale(), "dd MMM hh:mm:ss")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: DpiSettings.scaling(14)
                color: Theme.colorTextPrimary
            }
            Text {
                objectName: "taskKktName"
                width: _summary.column
                height: _summary.height
                rightPadding: DpiSettings.scaling(4)
                verticalAlignment: Text.AlignVCenter
                text: root.kktName
                textFormat: Text.PlainText
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: DpiSettings.scaling(14)
                color: Theme.colorTextPrimary
            }
            Text {
                objectName: "taskName"
                width: _summary.column
                height: _summary.height
                rightPadding: DpiSettings.scaling(4)
                verticalAlignment: Text.AlignVCenter
                text: root.taskText(root.taskName)
                textFormat: Text.PlainText
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: DpiSettings.scaling(14)
                color: Theme.colorTextPrimary
            }
            Item {
                width: _summary.column
                height: _summary.height

                VLBadge {
                    objectName: "taskStatus"
                    anchors.verticalCenter: parent.verticalCenter
                    size: "m"
                    maxWidth: parent.width
                    type: root.needsCheck ? "attention" : (root.isCompleted || root.settled) ? "secondary"
                                                        : (root.isQueued ? "system" : "attention")
                    text: root.needsCheck ? qsTr("Проверьте кассу") : root.settled ? qsTr("Проверено")
                          : root.isCompleted ? qsTr("Выполнена")
                          : (root.isQueued ? qsTr("В очереди") : qsTr("Не выполнена"))
                }
            }
            Item {
                width: _summary.column
                height: _summary.height

                TextButton {
                    id: _repeat
                    objectName: "repeatButton"
                    anchors.verticalCenter: parent.verticalCenter
                    size: "xs"
                    visible: !root.isCompleted && !root.isQueued && !root.needsCheck && !root.sentAgain && !root.settled
                             && !root.recordedElsewhere
                    width: Math.min(contentWidth, parent.width - _arrowSlot.width)
                    text: qsTr("Повторить")
                    onClicked: root.repeatClicked(root.uuid)
                }
                TextButton {
                    objectName: "checkButton"
                    anchors.verticalCenter: parent.verticalCenter
                    size: "xs"
                    visible: root.needsCheck && !root.isCompleted && !root.isQueued
                    width: Math.min(contentWidth, parent.width - _arrowSlot.width)
                    text: qsTr("Проверено")
                    onClicked: root.checkClicked(root.uuid)
                }
                TextButton {
                    objectName: "cancelButton"
                    anchors.verticalCenter: parent.verticalCenter
                    size: "xs"
                    visible: root.isQueued
                    width: Math.min(contentWidth, parent.width - _arrowSlot.width)
                    text: qsTr("Отменить")
                    onClicked: root.cancelClicked(root.uuid)
                }
                Item {
                    id: _arrowSlot
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: DpiSettings.scaling(32)
                    height: DpiSettings.scaling(32)

                    ImageButton {
                        objectName: "expandButton"
                        anchors.right: parent.right
                        size: "xs"
                        source: "qrc:/icons/arrow-down-blue.svg"
                        rotation: root.isCurrentItem ? 180 : 0
                        onClicked: root.clicked()
                    }
                }
            }
        }

        Item { width: 1; height: DpiSettings.scaling(16) }

        Column {
            id: _details
            objectName: "taskDetails"
            x: DpiSettings.scaling(8)
            width: Math.max(0, root.width - 2 * DpiSettings.scaling(8))
            spacing: DpiSettings.scaling(16)

            Repeater {
                model: [
                    { "name": "errorCodeLine", "key": qsTr("Код ошибки"), "value": String(root.code),
                      "rich": false, "shown": root.code !== 0 && !root.isQueued && !root.settled },
                    { "name": "checkedByLine", "key": qsTr("Проверил"), "value": root.checkerName,
                      "rich": false, "shown": root.settled && root.checkerName !== "" },
                    { "name": "errorLine", "key": root.settled ? qsTr("Решение") : qsTr("Ошибка"), "value": root.errorText,
                      "rich": false, "shown": root.errorText.length > 4 },
                    { "name": "commandLine", "key": qsTr("Команда"), "value": root.fieldsText(root.jsonTask),
                      "rich": false, "shown": true },
                    { "name": "answerLine", "key": qsTr("Ответ"), "value": root.fieldsText(root.jsonAnswer),
                      "rich": false, "shown": root.answerShown(root.jsonAnswer) }
                ]

                delegate: Item {
                    id: _detail

                    required property var modelData

                    objectName: modelData.name
                    visible: modelData.shown
                    width: _details.width
                    height: visible ? Math.max(_detailKey.implicitHeight, _detailValue.implicitHeight) : 0

                    Text {
                        id: _detailKey
                        width: _detail.width / 5
                        text: _detail.modelData.key
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: DpiSettings.scaling(14)
                        color: Theme.colorTextSecondary
                    }
                    Text {
                        id: _detailValue
                        objectName: "detailValue"
                        x: _detailKey.width
                        width: _detail.width - _detailKey.width
                        text: _detail.modelData.value
                        // Coloured JSON is built from escaped text; texts of
                        // the register are never read as markup.
                        textFormat: _detail.modelData.rich ? Text.RichText : Text.PlainText
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        font.pixelSize: DpiSettings.scaling(14)
                        color: Theme.colorTextPrimary
                    }
                }
            }
        }
    }

    VLDivider {
        y: DpiSettings.scaling(63)
        width: root.width
        height: 1
    }
}
