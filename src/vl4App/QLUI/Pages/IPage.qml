import QtQuick
import QtQuick.Controls.Basic
import vl4App

// Base of every page of the main window's stack. The window and the header
// talk to whatever page is on top only through these members; every handler
// is a replaceable function that does nothing until a page supplies its own.
Page {
    id: root

    // Hot-key and header hooks.
    property var numpadKeyPressed: function (number) {}
    property var keyPlusPressed: function () {}
    property var keyMinusPressed: function () {}
    property var keyEnterPressed: function () {}
    property var keyCommaPressed: function () {}
    property var keyZeroPressed: function () {}
    property var backSpaceToClosePressed: function () {}
    property var next: function () {}
    property var prev: function () {}
    property var showToolTips: function () {}
    property var hideToolTips: function () {}
    property var scrollUp: function () {}
    property var scrollDown: function () {}
    property var keyAsteriskPressed: function () {}
    property var keySlashPressed: function () {}
    property var backSpacePressed: function () {}

    // Selection and paging state read by the window and the header.
    property int selectedIndex: -1
    property var selectedItem: null
    property bool isPageToolTipsOpened: false
    property bool isAppToolTipsOpened: false
    property bool isCanScrollNext: false
    property bool isCanScrollPrev: false
    property int currentPage: 0
    property int allPages: 0
    property int delegateWidth: 0
    property int viewMaxVisibleCount: 0
    property bool isScrollPageVisible: true
    property bool isGeneralShiftOpened: false
    property bool visibleRemoveButton: true

    // Entries of the header's user menu while this page is on top; the icons
    // follow the theme.
    property var modelPopup: [
        {
            "type": "support",
            "icon": Theme.isDark ? "qrc:/icons/support-white.svg" : "qrc:/icons/support-gray.svg",
            "text": qsTr("Техническая поддержка")
        },
        {
            "type": "settings",
            "icon": Theme.isDark ? "qrc:/icons/settings-white.svg" : "qrc:/icons/settings-gray.svg",
            "text": qsTr("Настройки")
        }
    ]

    padding: 0

    background: Rectangle {
        color: Theme.colorBackgroundMain
    }
}
