// The main area once courses are held: the filter chips, the recently viewed courses, the
// active courses by kind and the expired ones, scrolling as one page over a faint picture.
import QtQuick
import QtQuick.Controls
import Varnelo
import Varnelo.Shell

Item {
    id: view
    objectName: "sectionsView"
    required property CourseListScreenController controller
    // The window's size: the cards follow it, not the area's.
    property real windowWidth: 1280
    property real windowHeight: 800

    // From the student's keystroke or chip to the frame that shows what it changed: rows made
    // or brought near in that time make their cards over the next frames.
    property bool answeringInput: false
    Connections {
        target: view.controller
        function onAnsweringInputChanged() {
            if (view.controller.answeringInput)
                view.answeringInput = true
        }
    }
    Connections {
        target: view.Window.window
        function onFrameSwapped() { view.answeringInput = false }
    }

    // Whether a row whose top is at y on the page is in view or within 200 of it: the page
    // brings a card that takes the keyboard's focus into view, so the rows next to it, where
    // the focus goes next, are always made.
    function near(y, height) {
        return y < scroller.contentY + scroller.height + 200 && y + height + 200 > scroller.contentY
    }

    Image {
        objectName: "sectionsBackground"
        anchors.fill: parent
        // Decoded at the window's size, as the login screen loads it ahead; a resize decodes
        // it again off the UI thread.
        source: view.windowWidth > 0 && view.windowHeight > 0 ? "qrc:/assets/Group 3999.png" : ""
        sourceSize: Style.coverSize(view.windowWidth, view.windowHeight)
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        opacity: 0.1
        Accessible.ignored: true
    }
    Rectangle { anchors.fill: parent; color: Style.surface; opacity: 0.95 }

    // Keyboard focus scrolls its item into view.
    RevealingFlickable {
        id: scroller
        objectName: "sectionsScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.height + 32
        boundsBehavior: Flickable.StopAtBounds
        revealMargin: 16
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: content
            x: 16; y: 16
            width: scroller.width - 32

            FilterChips {
                width: parent.width
                model: view.controller.chips
                onChosen: label => view.controller.chooseFilter(label)
            }
            Item { width: 1; height: 20 }

            // Recently viewed.
            RecentBox {
                width: parent.width
                visible: view.controller.recentForm !== CourseListViews.RecentForm.Courses
                form: view.controller.recentForm
                header: view.controller.recentHeader
            }
            Repeater {
                model: view.controller.recentSection
                // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
                // qmllint disable unqualified
                delegate: CourseRow {
                    objectName: "recentSection"
                    near: Positioner.index >= 0 && view.near(y, height)
                    width: content.width
                    windowWidth: view.windowWidth
                    windowHeight: view.windowHeight
                    answeringInput: view.answeringInput
                    onCardTapped: (key, fromButton) => view.controller.tapCard(key, fromButton)
                }
                // qmllint enable unqualified
            }

            // Active courses, grouped by kind.
            Column {
                id: activeColumn
                objectName: "activeSections"
                width: parent.width
                visible: view.controller.showActive
                spacing: 12
                SectionHeader {
                    objectName: "activeHeader"
                    title: view.controller.activeHeader
                    icon: "graduation-cap"
                    color: view.controller.activeHeaderColor
                }
                Repeater {
                    // A redraw updates the rows in place, keeping their scroll and focus.
                    model: view.controller.activeSections
                    // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
                    // qmllint disable unqualified
                    delegate: CourseRow {
                        x: 16
                        near: Positioner.index >= 0 && view.near(activeColumn.y + y, height)
                        width: content.width - 16
                        windowWidth: view.windowWidth
                        windowHeight: view.windowHeight
                        answeringInput: view.answeringInput
                        onCardTapped: (key, fromButton) => view.controller.tapCard(key, fromButton)
                    }
                    // qmllint enable unqualified
                }
            }

            // Expired courses.
            Repeater {
                model: view.controller.expiredSection
                // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
                // qmllint disable unqualified
                delegate: CourseRow {
                    objectName: "expiredSection"
                    near: Positioner.index >= 0 && view.near(y, height)
                    width: content.width
                    windowWidth: view.windowWidth
                    windowHeight: view.windowHeight
                    answeringInput: view.answeringInput
                }
                // qmllint enable unqualified
            }
        }
    }
}
