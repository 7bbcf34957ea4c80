import QtQuick

// Turns key presses of a hardware keyboard or numeric keypad into named
// signals. Events are never accepted, so they travel on to the parents.
Item {
    id: root

    focus: true

    // Long-press toggle of Backspace: 0 idle, 1 first long press held,
    // 2 first long press released (the next long press hides the hints).
    property int backSpaceCount: 0
    // The press held now is the one that hides the hints. A short press
    // while the hints are shown leaves them to the next long press.
    property bool _hidingHold: false

    signal keyPlusPressed()
    signal keyMinusPressed()
    signal keyZeroPressed()
    signal keyAsteriskPressed()
    signal keyCommaPressed()
    signal keySlashPressed()
    signal keyEnterPressed()
    signal numpadNumberKeyPressed(var number)
    signal backSpacePressed()
    signal backSpaceReleased()
    signal backSpaceToClosePressed()

    function _handlePress(event) {
        const keypad = (event.modifiers & Qt.KeypadModifier) !== 0
        const key = event.key
        if (key >= Qt.Key_1 && key <= Qt.Key_9) {
            root.numpadNumberKeyPressed(key - Qt.Key_0)
            return
        }
        switch (key) {
        case Qt.Key_Plus:
            root.keyPlusPressed()
            break
        case Qt.Key_Equal:
            if (!keypad)
                root.keyPlusPressed()
            break
        case Qt.Key_Minus:
            root.keyMinusPressed()
            break
        case Qt.Key_0:
            root.keyZeroPressed()
            break
        case Qt.Key_Slash:
            root.keySlashPressed()
            break
        case Qt.Key_Asterisk:
            root.keyAsteriskPressed()
            break
        case Qt.Key_Period:
            root.keyCommaPressed()
            break
        case Qt.Key_Comma:
            if (!keypad)
                root.keyCommaPressed()
            break
        case Qt.Key_Enter:
            root.keyEnterPressed()
            break
        case Qt.Key_Return:
            if (!keypad)
                root.keyEnterPressed()
            break
        case Qt.Key_Backspace:
            if (keypad)
                break
            if (!event.isAutoRepeat) {
                root.backSpaceToClosePressed()
            } else if (root.backSpaceCount === 0) {
                root.backSpaceCount = 1
                root.backSpacePressed()
            } else if (root.backSpaceCount === 2) {
                root._hidingHold = true
                root.backSpaceReleased()
            }
            break
        default:
            break
        }
    }

    Keys.onPressed: (event) => {
        root._handlePress(event)
        event.accepted = false
    }

    Keys.onReleased: (event) => {
        if (event.key === Qt.Key_Backspace && !event.isAutoRepeat) {
            if (root.backSpaceCount === 1 || (root.backSpaceCount === 2 && !root._hidingHold))
                root.backSpaceCount = 2
            else
                root.backSpaceCount = 0
            root._hidingHold = false
        }
        event.accepted = false
    }
}
