pragma Singleton
import QtQuick

// Small helpers shared by the screens, the list delegates and the main window,
// and the one way of opening the status dialog and the general-shift dialog.
QtObject {
    id: root

    readonly property Component dialogComponent: Qt.createComponent("../UIKit/StatusDialog.qml")
    readonly property Component generalShiftDialogComponent: Qt.createComponent("../UIKit/GeneralShiftClosedDialog.qml")
    property var generalShiftDialogPtr: undefined
    property bool isCanOpenShiftDialog: false
    readonly property int fractionalCount: 2

    readonly property var _menuPrepositions: ["С", "И", "НА", "В", "ПО", "ДЛЯ", "ИЗ", "БЕЗ"]
    readonly property var _textColors: ["#009CF3", "#F36E0E", "#64CC64"]
    readonly property var _userColors: ["#009CF3", "#F36E0E", "#64CC64", "#FF9DB6", "#EC4D74", "#FF9B53"]
    readonly property var _monthNames: ["Январь", "Февраль", "Март", "Апрель", "Май", "Июнь",
                                        "Июль", "Август", "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"]

    function _pad2(n) {
        return n < 10 ? "0" + n : String(n)
    }

    function _codeSum(value) {
        const text = String(value)
        let sum = 0
        for (let i = 0; i < text.length; ++i)
            sum += text.charCodeAt(i)
        return sum
    }

    // Integer amount in hundredths -> "1 234 567,89". An amount with a fraction
    // of hundredths is rounded half-up first; a value that is not a number gives "".
    function formatMoney(money) {
        let value = Number(money)
        if (!isFinite(value))
            return ""
        const negative = value < 0
        value = Math.round(Math.abs(value))
        const base = Math.pow(10, fractionalCount)
        const fraction = value % base
        const whole = (value - fraction) / base
        let fractionText = String(fraction)
        while (fractionText.length < fractionalCount)
            fractionText = "0" + fractionText
        const digits = String(whole)
        let wholeText = ""
        for (let i = 0; i < digits.length; ++i) {
            if (i > 0 && (digits.length - i) % 3 === 0)
                wholeText += " "
            wholeText += digits[i]
        }
        return (negative && value !== 0 ? "-" : "") + wholeText + "," + fractionText
    }

    // A quantity as a cook reads it: rounded to the thousandth of its unit
    // (grams of a kilogram, millilitres of a litre), without trailing zeros
    // and without the float noise of sums (0.30000000000000004 -> "0.3").
    function formatQuantity(value) {
        const number = Number(value)
        if (!isFinite(number))
            return "0"
        return String(Math.round(number * 1000) / 1000)
    }

    function colorByText(text) {
        return _textColors[_codeSum(text) % 3]
    }

    function signMenu(dishName) {
        const words = String(dishName === undefined || dishName === null ? "" : dishName)
            .toUpperCase()
            .split(/\s+/)
            .filter(word => word.length > 0 && _menuPrepositions.indexOf(word) < 0)
        if (words.length === 0)
            return ""
        if (words.length === 1)
            return words[0].substring(0, 2)
        return words[0].charAt(0) + words[words.length - 1].charAt(0)
    }

    function discountСalculation(total, discount) {
        return Math.floor(total / 100 * discount)
    }

    function capitalize(string) {
        const text = string === undefined || string === null ? "" : String(string)
        return text.length === 0 ? text : text.charAt(0).toUpperCase() + text.slice(1)
    }

    // Elapsed time since `createdAt` (Unix seconds) as MM:SS, or HH:MM:SS from
    // one hour on. `nowMs` (optional) replaces the current time in milliseconds.
    // A moment in the future (clock difference between terminals) shows 00:00.
    function getTimePeriod(createdAt, nowMs) {
        const now = nowMs === undefined ? Date.now() : nowMs
        let elapsed = Math.floor((now - createdAt * 1000) / 1000)
        if (!isFinite(elapsed) || elapsed < 0)
            elapsed = 0
        const hours = Math.floor(elapsed / 3600)
        const minutes = Math.floor((elapsed % 3600) / 60)
        const seconds = elapsed % 60
        if (hours > 0)
            return _pad2(hours) + ":" + _pad2(minutes) + ":" + _pad2(seconds)
        return _pad2(minutes) + ":" + _pad2(seconds)
    }

    // The header's page turner for a list shown `pageSize` entries at a time
    // from `firstIndex` on: the page shown and the number of pages. A list
    // that starts between two page borders (after a jump or a swipe) counts
    // the entries before it as pages of their own, so "-" always reaches the
    // first entry and the label never promises pages that are not there.
    function pageNumber(firstIndex, count, pageSize) {
        if (count <= 0 || pageSize <= 0)
            return 0
        return Math.ceil(Math.max(0, firstIndex) / pageSize) + 1
    }

    function pageCount(firstIndex, count, pageSize) {
        if (count <= 0 || pageSize <= 0)
            return 0
        const first = Math.min(Math.max(0, firstIndex), count - 1)
        return Math.ceil(first / pageSize) + Math.ceil((count - first) / pageSize)
    }

    // The locale of the interface language (Qt.uiLanguage, which the core
    // sets), in which the screens write month names and times; the default
    // locale where no language is set.
    function uiLocale() {
        return Qt.uiLanguage !== "" ? Qt.locale(Qt.uiLanguage) : Qt.locale()
    }

    function getTime(val) {
        if (val === "00:00")
            return val
        return new Date(Number(val) * 1000).toLocaleTimeString(uiLocale(), Locale.ShortFormat)
    }

    function getMonthName(index) {
        return _monthNames[index]
    }

    function colorByUsername(username) {
        return _userColors[_codeSum(username) % 6]
    }

    function signByUsername(firtname, lastname) {
        const first = firtname === undefined || firtname === null ? "" : String(firtname)
        const last = lastname === undefined || lastname === null ? "" : String(lastname)
        return first.charAt(0).toUpperCase() + last.charAt(0).toUpperCase()
    }

    // How many cards a row of cards shows side by side: as many as fit at
    // their least width, and no more than there are (at least one), so that
    // the cards share the row's whole width and none is cut at its edge.
    function cardsAcross(rowWidth, spacing, leastWidth, count) {
        const fit = Math.floor((rowWidth + spacing) / (leastWidth + spacing))
        return Math.max(1, Math.min(fit, Math.max(count, 1)))
    }

    // The width of each of `across` cards sharing the row.
    function cardWidth(rowWidth, spacing, across) {
        return Math.max(0, Math.floor((rowWidth - spacing * (across - 1)) / Math.max(across, 1)))
    }

    function syntaxHighlight(json, isDarkTheme) {
        const dark = isDarkTheme === undefined ? true : isDarkTheme
        let text = json
        if (typeof text !== "string") {
            text = JSON.stringify(json, undefined, 2)
            if (text === undefined)
                text = ""
        }
        text = text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
        const pattern = /("(\\u[a-zA-Z0-9]{4}|\\[^u]|[^\\"])*"(\s*:)?|\b(true|false|null)\b|-?\d+(?:\.\d*)?(?:[eE][+\-]?\d+)?)/g
        return text.replace(pattern, function (match) {
            let color = ""
            if (/^"/.test(match))
                color = /:$/.test(match) ? (dark ? "#9cdcfe" : "#0499d4") : (dark ? "#ce9178" : "#d38c15")
            else if (/true|false/.test(match))
                color = dark ? "#368cd6" : "#0000ff"
            else if (/null/.test(match))
                return "<span>" + match + "</span>"
            else
                color = dark ? "#b5cea8" : "#09869e"
            return "<span style=\"color:" + color + "\">" + match + "</span>"
        })
    }

    function _create(component, parent, params) {
        if (component.status !== Component.Ready) {
            console.warn("Utils: dialog component is not ready:", component.errorString())
            return null
        }
        const dialog = component.createObject(parent, params)
        if (!dialog)
            console.warn("Utils: dialog could not be created:", component.errorString())
        return dialog
    }

    // Opens a status dialog with `params` as its properties; `callback` runs on
    // accept. Returns the dialog (null when it could not be created).
    function showDialog(parent, params, callback) {
        params.backgroundItem = parent
        const dialog = _create(dialogComponent, parent, params)
        if (!dialog)
            return null
        if (typeof callback === "function")
            dialog.accepted.connect(callback)
        dialog.accepted.connect(() => dialog.destroy())
        dialog.rejected.connect(() => dialog.destroy())
        dialog.open()
        return dialog
    }

    function showErrorDialog(parent, title, message) {
        return _showStatus(parent, title, message, true, undefined)
    }

    function showSuccessDialog(parent, title, message, cb) {
        return _showStatus(parent, title, message, false, cb)
    }

    function _showStatus(parent, title, message, isError, cb) {
        const dialog = _create(dialogComponent, parent, {
            "text": title === undefined || title === null ? "" : String(title),
            "body": message === undefined || message === null ? "" : String(message),
            "visibleCancel": false,
            "backgroundItem": parent,
            "isError": isError
        })
        if (!dialog)
            return null
        if (typeof cb === "function")
            dialog.accepted.connect(cb)
        dialog.accepted.connect(() => dialog.destroy())
        dialog.rejected.connect(() => dialog.destroy())
        dialog.open()
        return dialog
    }

    // Only one general-shift dialog is kept: a second call replaces the first.
    function showGeneralShiftClosedDialog(parent) {
        if (generalShiftDialogPtr)
            generalShiftDialogPtr.destroy()
        const dialog = _create(generalShiftDialogComponent, parent, { "backgroundItem": parent })
        generalShiftDialogPtr = dialog ? dialog : undefined
        if (dialog)
            dialog.open()
        return dialog
    }

    function closeGeneralShiftClosedDialog() {
        hideGeneralShiftClosedDialog()
        isCanOpenShiftDialog = true
    }

    // Takes the dialog away without arming it (leaving the work pages).
    function hideGeneralShiftClosedDialog() {
        if (generalShiftDialogPtr !== undefined) {
            if (generalShiftDialogPtr)
                generalShiftDialogPtr.destroy()
            generalShiftDialogPtr = undefined
        }
    }

    function isGeneralShiftClosedDialogShown() {
        return !!generalShiftDialogPtr
    }

    function callback(item) {
        return function (err, body) {
            if (item)
                item.enabled = true
            if (err)
                showErrorDialog(item, err, body)
        }
    }

    function getFullname(lastname, firstname) {
        let result = lastname === undefined || lastname === null ? "" : String(lastname)
        const first = firstname === undefined || firstname === null ? "" : String(firstname)
        if (first.length > 0)
            result = result + " " + first.charAt(0) + "."
        return result.length > 0 ? result : qsTr("Гость")
    }
}
