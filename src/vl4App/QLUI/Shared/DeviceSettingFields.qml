pragma Singleton
import QtQuick

// Display titles of the keys and group titles of the device settings trees.
QtObject {
    // Rows whose value is only ever chosen from a list, whether or not the
    // tree marks them so.
    function isChoiceOnly(title) {
        return title === "Юридическое лицо"
    }

    // What a form row says when its list of choices is empty.
    function emptyChoiceNote(title) {
        switch (title) {
        case "Юридическое лицо":
            return qsTr("Юридических лиц нет. Добавьте юридическое лицо заведения в облачном кабинете и дождитесь синхронизации: без него ККТ не сохранить.")
        default:
            return qsTr("Выбрать не из чего: список пуст.")
        }
    }

    // Rows whose choices are the venue's or the machine's own names (legal
    // entities, users, ports, paired devices, registers), shown as they are.
    function hasNamedChoices(title) {
        return ["Юридическое лицо", "Пользователь", "MAC-адрес", "MACAddress", "COM порт", "Название ККТ"]
               .indexOf(title) >= 0
    }

    // The display text of a choice of the row titled `title`. The trees'
    // choices are Russian and stay what is chosen and stored; only their
    // display is translated.
    function deviceSettingOption(title, option) {
        const text = String(option === undefined || option === null ? "" : option)
        if (hasNamedChoices(title))
            return text
        const zone = /^Часовая зона UTC\+(\d+)$/.exec(text)
        if (zone)
            return qsTranslate("DeviceSettingOptions", "Часовая зона UTC+%1").arg(zone[1])
        return qsTranslate("DeviceSettingOptions", text)
    }

    // The display text of an item's hint; the trees make their hints in the
    // language they were built in, Russian.
    function deviceSettingComment(comment) {
        return qsTranslate("DeviceSettingFields", comment)
    }

    function deviceSettingTitle(title) {
        // A group title the tree fills with the driver library's version.
        const version = /^Версия драйвера (.*)$/.exec(title)
        if (version)
            return qsTr("Версия драйвера %1").arg(version[1] === "не подключена" ? qsTr("не подключена") : version[1])
        switch (title) {
        case "interface": return qsTr("Интерфейс подключения")
        case "BaudRate": return qsTr("Скорость")
        case "Bits": return qsTr("Бит четности")
        case "StopBits": return qsTr("Стоп битов")
        case "Parity": return qsTr("Четность")
        case "IPAddress": return qsTr("IP Адрес")
        case "IPPort": return qsTr("Порт")
        case "MACAddress": return qsTr("MAC адрес")
        case "AccessPassword": return qsTr("Пароль")
        case "AutoDisableBluetooth": return qsTr("Автовыключение Bluetooth")
        case "AutoEnableBluetooth": return qsTr("Автовключение Bluetooth")
        case "AutoMeasurementUnit": return qsTr("Автоматически подавать реквизит \"Мера количества\" (2108) на позицию")
        case "AutoReconnect": return qsTr("Автоматически восстанавливать связь с ККТ при обрыве соединения")
        case "DocumentsJournalPath": return qsTr("Путь к БД документов")
        case "InvertCashDrawerStatus": return qsTr("Инвертировать состояние денежного ящика")
        case "LibraryPath": return qsTr("Путь к каталогу с библиотеками-зависимостям")
        case "Model": return qsTr("Модель")
        case "OfdChannel": return qsTr("Канал для обмена с ОФД")
        case "RemoteServerAddr": return qsTr("Адрес сервера удалённого доступа")
        case "RemoteServerConnectionTimeout": return qsTr("Таймаут подключения к серверу удалённого доступа")
        case "ScriptsPath": return qsTr("Путь к внешним, пользовательским скриптам")
        case "SilentReboot": return qsTr("Тихая перезагрузка")
        case "UseDocumentsJournal": return qsTr("Использовать БД документов")
        case "UserPassword": return qsTr("Пароль пользователя")
        case "ValidateMarksWithFnmOnly": return qsTr("Выполнять проверку КМ средствами драйвера")
        case "Отдел": return qsTr("Отдел")
        case "Доставка": return qsTr("Доставка")
        case "Оплата": return qsTr("Оплата")
        case "Производство": return qsTr("Производство")
        case "Чеки и отчёты": return qsTr("Чеки и отчёты")
        case "Интерфейс": return qsTr("Интерфейс")
        case "Тип печати": return qsTr("Тип печати")
        case "chunks_delay_ms": return qsTr("Задерждка")
        case "connectTimeoutMS": return qsTr("Таймаут")
        case "Отчёт": return qsTr("Отчёт")
        case "Предчек": return qsTr("Предчек")
        case "Название принтера": return qsTr("Название принтера")
        case "tape_width": return qsTr("Ширина ленты")
        case "Модель": return qsTr("Модель")
        // The trees' own titles are Russian and stay keys (stored settings
        // and the checks above read them); only their display is translated.
        default: return qsTranslate("DeviceSettingFields", title)
        }
    }
}
