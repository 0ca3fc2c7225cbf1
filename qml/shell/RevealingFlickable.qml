// A scrolling page that brings the item taking the keyboard focus into view, with a margin
// above it and twice that below.
import QtQuick

Flickable {
    id: flick
    property real revealMargin: 12

    function reveal(item) {
        if (!item || contentHeight <= height)
            return
        var top = item.mapToItem(contentItem, 0, 0).y - revealMargin
        var bottom = top + item.height + 2 * revealMargin
        if (top < contentY)
            contentY = Math.max(0, top)
        else if (bottom > contentY + height)
            contentY = Math.min(contentHeight - height, bottom - height)
    }

    Connections {
        target: flick.Window.window
        function onActiveFocusItemChanged() {
            var item = flick.Window.window ? flick.Window.window.activeFocusItem : null
            for (var p = item; p; p = p.parent)
                if (p === flick.contentItem) {
                    flick.reveal(item)
                    return
                }
        }
    }
}
