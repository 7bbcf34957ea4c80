import QtQuick
import vl4App

// The window-wide set of hot-key plates over the screen header's controls.
// The owner makes it as large as the window; positions are window coordinates.
Item {
    id: root

    property bool isShowToolBarToolTip: false
    property bool isHeaderPopupOpened: false

    function showToolTips() {
        _nextTip.open()
        _prevTip.open()
        _userTip.open()
        _lockTip.open()
        if (isShowToolBarToolTip)
            _toolBarTip.open()
    }

    function hideToolTips() {
        _nextTip.close()
        _prevTip.close()
        _userTip.close()
        _lockTip.close()
        _menuTip.close()
        if (isShowToolBarToolTip)
            _toolBarTip.close()
    }

    // How many plates are open (tests).
    function openCount() {
        return [_menuTip, _prevTip, _nextTip, _toolBarTip, _userTip, _lockTip].filter(tip => tip.opened).length
    }

    function showHeaderWidgetPopupToolTip() { _menuTip.open() }
    function hideHeaderWidgetPopupToolTip() { _menuTip.close() }
    function showNextToolTip() { _nextTip.open() }
    function hideNextToolTip() { _nextTip.close() }
    function showPrevToolTip() { _prevTip.open() }
    function hidePrevButnToolTip() { _prevTip.close() }
    function showToolBarToolTip() { _toolBarTip.open() }
    function hideToolBarToolTip() { _toolBarTip.close() }

    VLToolTip {
        id: _menuTip
        objectName: "menuToolTip"
        toolTipText: "/ - Enter"
        width: DpiSettings.scaling(69)
        height: DpiSettings.scaling(24)
        x: root.width - width - DpiSettings.scaling(258)
        y: DpiSettings.scaling(65)
    }

    VLToolTip {
        id: _prevTip
        objectName: "prevToolTip"
        toolTipText: "-"
        x: root.width - width - DpiSettings.scaling(529)
        y: DpiSettings.scaling(4)
    }

    VLToolTip {
        id: _nextTip
        objectName: "nextToolTip"
        toolTipText: "+"
        x: root.width - width - DpiSettings.scaling(432)
        y: DpiSettings.scaling(4)
    }

    VLToolTip {
        id: _toolBarTip
        objectName: "toolBarToolTip"
        toolTipText: "/"
        x: DpiSettings.scaling(130)
        y: DpiSettings.scaling(4)
    }

    VLToolTip {
        id: _userTip
        objectName: "userToolTip"
        toolTipText: "*"
        x: root.width - width - DpiSettings.scaling(152)
        y: DpiSettings.scaling(4)
    }

    VLToolTip {
        id: _lockTip
        objectName: "lockToolTip"
        toolTipText: "0"
        x: root.width - width - DpiSettings.scaling(94)
        y: DpiSettings.scaling(4)
    }
}
