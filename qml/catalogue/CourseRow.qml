// A course section: its header and one horizontally scrolling row of cards, with the
// floating scroll buttons on larger windows. The row is replaced (fades in, sliding up)
// whenever its key — title, filter and card count — changes. A delegate of the sections
// model: the section's values are its roles. Like the row makes only the cards in view, the
// page makes a row's cards only once the row comes near the part of the page in view.
//
// For a keystroke, the row's list and its cards are made over the next frames, not in the one
// that follows it: the last backspace of a search brings back every row of a big account at
// once, and making their cards in one go held the window for several frames.
import QtQuick
import Varnelo
import Varnelo.Shell

Column {
    id: sectionRow
    required property string title
    required property color color
    required property string icon
    required property string rowKey
    required property CourseCardModel cards
    property real windowWidth: 1280
    property real windowHeight: 800
    // Whether the row is near the part of the page in view: only then (and while one of its
    // cards has the keyboard's focus) are its cards made. Away, the row keeps its place.
    property bool near: true
    // The sections are being redrawn for the student's input (a keystroke, a chip): a list made
    // now makes its cards over the next frames. Any other time (the page scrolled, the keyboard's
    // focus moved on) the cards are made at once, so that the focus finds them.
    property bool answeringInput: false
    readonly property bool loaded: near || rowBox.focusInside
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
        title: sectionRow.title
        icon: sectionRow.icon
        color: sectionRow.color
    }

    Item {
        id: rowBox
        width: parent.width
        height: sectionRow.rowHeight
        property string key: sectionRow.rowKey
        // The list's slide and fade as a new row appears.
        property real slide: 0
        property real fade: 1
        // Where the row stood when its cards went away; they come back there.
        property real keptOffset: 0
        // One of the row's cards has the keyboard's focus: the row keeps its cards.
        property bool focusInside: false
        // The list being made replaces one of another key: it fades in once made.
        property bool replaced: false
        // A new row starts at its beginning: its cards are made anew, from the leading space
        // before the first card, with no scroll animation left over from the old row.
        onKeyChanged: {
            keptOffset = 0
            focusInside = false
            appear.stop()
            fade = 0
            cardsLoader.active = false
            cardsLoader.active = Qt.binding(() => sectionRow.loaded)
            replaced = true
        }
        ParallelAnimation {
            id: appear
            NumberAnimation { target: rowBox; property: "fade"; from: 0; to: 1; duration: 500; easing.type: Easing.OutCubic }
            NumberAnimation { target: rowBox; property: "slide"; from: rowBox.height * 0.2; to: 0; duration: 500; easing.type: Easing.OutCubic }
        }

        Loader {
            id: cardsLoader
            objectName: "courseRowCards"
            anchors.fill: parent
            // The list, its cards and its buttons are made a few at a time between frames;
            // outside the student's input, turning that off finishes them at once.
            asynchronous: true
            active: sectionRow.loaded
            onStatusChanged: if (status === Loader.Loading && !sectionRow.answeringInput) {
                asynchronous = false
                asynchronous = true
            }
            onLoaded: {
                // A Loader's item is a QObject to the 6.4 lint.
                item.list.place() // qmllint disable
                if (rowBox.replaced) {
                    rowBox.replaced = false
                    appear.restart()
                }
            }
            // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
            // qmllint disable unqualified
            sourceComponent: Item {
                readonly property alias list: list

                ListView {
                    id: list
                    objectName: "courseRow"
                    y: rowBox.slide
                    opacity: rowBox.fade
                    width: parent.width
                    height: parent.height
                    orientation: ListView.Horizontal
                    clip: true
                    spacing: sectionRow.gap
                    leftMargin: sectionRow.edge
                    rightMargin: sectionRow.edge
                    boundsBehavior: Flickable.StopAtBounds
                    // A redraw updates the cards in place, keeping the scroll and focus.
                    model: sectionRow.cards
                    // Placed where the row stood before it went away, once its cards are
                    // made; until then its offset is not the row's.
                    property bool placed: false
                    function place() {
                        contentX = originX - leftMargin + rowBox.keptOffset
                        placed = true
                    }
                    onOffsetChanged: if (placed) rowBox.keptOffset = offset
                    onActiveFocusChanged: rowBox.focusInside = activeFocus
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
                        width: sectionRow.cardWidth
                        height: sectionRow.compact && !sectionRow.wide ? 200 : sectionRow.rowHeight - 8
                        y: 2
                        compact: sectionRow.compact
                        onTapped: fromButton => sectionRow.cardTapped(courseCard.key, fromButton)
                        // Keyboard focus keeps its card in view.
                        onActiveFocusChanged: if (activeFocus) {
                            var left = x - list.originX
                            if (left < list.offset)
                                list.scrollTo(left)
                            else if (left + width > list.offset + list.width - 2 * sectionRow.edge)
                                list.scrollTo(left + width - list.width + 2 * sectionRow.edge)
                        }
                    }
                }

                ScrollButton {
                    objectName: "scrollLeftButton"
                    x: 8
                    visible: !sectionRow.compact && list.canScrollLeft
                    Accessible.name: "เลื่อนไปทางซ้าย"
                    contentItem: Icon { name: "chevronLeft"; size: 20; color: Style.darkIcon }
                    onClicked: if (list.canScrollLeft) list.scrollTo(list.offset - 312)
                }
                ScrollButton {
                    objectName: "scrollRightButton"
                    x: parent.width - width - 8
                    visible: !sectionRow.compact && list.canScrollRight
                    Accessible.name: "เลื่อนไปทางขวา"
                    contentItem: Icon { name: "chevronRight"; size: 20; color: Style.darkIcon }
                    onClicked: if (list.canScrollRight) list.scrollTo(list.offset + 312)
                }
            }
            // qmllint enable unqualified
        }
    }
}
