// A course section: its header and one horizontally scrolling row of cards, with the
// floating scroll buttons on larger windows. The row is replaced (fades in, sliding up)
// whenever its key — title, filter and card count — changes. A delegate of the sections
// model: the section's values are its roles. Like the row makes only the cards in view, the
// page makes a row's cards only once the row comes near the part of the page in view.
import QtQuick
import Varnelo
import Varnelo.Shell

Column {
    id: section
    required property string title
    required property color color
    required property string icon
    required property string rowKey
    required property KeyedListModel cards
    property real windowWidth: 1280
    property real windowHeight: 800
    // Whether the row is near the part of the page in view: only then (and while one of its
    // cards has the keyboard's focus) are its cards made. Away, the row keeps its place.
    property bool near: true
    readonly property bool loaded: near || list.activeFocus
    // cardKey: the card's own key, which also names its course.
    signal cardTapped(string cardKey, bool fromButton)

    readonly property bool compact: windowWidth < 600
    readonly property bool wide: windowWidth > windowHeight
    readonly property real cardWidth: compact ? (wide ? windowWidth * 0.25 : windowWidth * 0.52) : 300
    readonly property real edge: compact ? (wide ? 8 : 4) : 56
    readonly property real rowHeight: compact ? (wide ? windowHeight * 0.35 : 280) : 450
    readonly property real gap: compact ? 4 : 12

    spacing: 16
    bottomPadding: 24

    component ScrollButton: ActionButton {
        width: 40
        height: 40
        horizontalPadding: padding
        anchors.verticalCenter: parent.verticalCenter
        focusPolicy: Qt.NoFocus
        background: Rectangle {
            radius: 20
            color: Style.surface
            border.color: Style.barShadow
            Rectangle { z: -1; anchors.fill: parent; anchors.topMargin: 2; anchors.bottomMargin: -2; radius: 20; color: Style.raisedShadow }
        }
    }

    SectionHeader {
        title: section.title
        icon: section.icon
        color: section.color
    }

    Item {
        id: rowBox
        width: parent.width
        height: section.rowHeight
        property string key: section.rowKey
        property real slide: 0
        // Where the row stood when its cards went away; they come back there.
        property real keptOffset: 0
        // A new row starts at its beginning: the leading space before the first card, no
        // scroll animation left over from the old row.
        onKeyChanged: {
            keptOffset = 0
            scrollAnim.stop()
            list.contentX = list.originX - list.leftMargin
            appear.restart()
        }
        ParallelAnimation {
            id: appear
            NumberAnimation { target: list; property: "opacity"; from: 0; to: 1; duration: 500; easing.type: Easing.OutCubic }
            NumberAnimation { target: rowBox; property: "slide"; from: rowBox.height * 0.2; to: 0; duration: 500; easing.type: Easing.OutCubic }
        }

        ListView {
            id: list
            objectName: "courseRow"
            y: rowBox.slide
            width: parent.width
            height: parent.height
            orientation: ListView.Horizontal
            clip: true
            spacing: section.gap
            leftMargin: section.edge
            rightMargin: section.edge
            boundsBehavior: Flickable.StopAtBounds
            // A redraw updates the cards in place, keeping the scroll and focus.
            model: section.loaded ? section.cards : null
            onModelChanged: if (model) contentX = originX - leftMargin + rowBox.keptOffset
            onOffsetChanged: if (section.loaded) rowBox.keptOffset = offset
            readonly property real maxX: Math.max(0, contentWidth + leftMargin + rightMargin - width)
            readonly property real offset: contentX - originX + leftMargin
            readonly property bool canScrollLeft: offset > 0.5
            readonly property bool canScrollRight: offset < maxX - 0.5
            // While the row fades in or scrolls to a place.
            readonly property bool moving: appear.running || scrollAnim.running
            function scrollTo(target) {
                scrollAnim.stop()
                scrollAnim.from = contentX
                scrollAnim.to = Math.max(0, Math.min(maxX, target)) + originX - leftMargin
                scrollAnim.start()
            }
            NumberAnimation { id: scrollAnim; target: list; property: "contentX"; duration: 300; easing.type: Easing.InOutQuad }

            delegate: CourseCard {
                id: courseCard
                width: section.cardWidth
                height: section.compact && !section.wide ? 200 : section.rowHeight - 8
                y: 2
                compact: section.compact
                onTapped: fromButton => section.cardTapped(courseCard.key, fromButton)
                // Keyboard focus keeps its card in view.
                onActiveFocusChanged: if (activeFocus) {
                    var left = x - list.originX
                    if (left < list.offset)
                        list.scrollTo(left)
                    else if (left + width > list.offset + list.width - 2 * section.edge)
                        list.scrollTo(left + width - list.width + 2 * section.edge)
                }
            }
        }

        ScrollButton {
            objectName: "scrollLeftButton"
            x: 8
            visible: !section.compact && list.canScrollLeft
            Accessible.name: "เลื่อนไปทางซ้าย"
            contentItem: Icon { name: "chevronLeft"; size: 20; color: Style.darkIcon }
            onClicked: if (list.canScrollLeft) list.scrollTo(list.offset - 312)
        }
        ScrollButton {
            objectName: "scrollRightButton"
            x: parent.width - width - 8
            visible: !section.compact && list.canScrollRight
            Accessible.name: "เลื่อนไปทางขวา"
            contentItem: Icon { name: "chevronRight"; size: 20; color: Style.darkIcon }
            onClicked: if (list.canScrollRight) list.scrollTo(list.offset + 312)
        }
    }
}
