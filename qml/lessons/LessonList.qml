// The course's lessons as cards that open to show their chapters, the loading, error and
// empty states, and the exit button, which works in every state: a student whose course fails
// to load or has no lessons can still leave.
import QtQuick
import QtQuick.Controls
import Varnelo
import Varnelo.Shell

FocusScope {
    id: list
    objectName: "lessonList"
    required property LessonScreenController controller
    // Landscape: the button that widens the list over the whole screen, or narrows it back.
    property bool panelButtonShown: false

    readonly property int listState: controller.listState

    Rectangle { anchors.fill: parent; color: Style.listBackground; radius: 12 }

    ActionButton {
        id: panelButton
        objectName: list.controller.isLessonsPanelExpanded ? "collapsePanelButton" : "expandPanelButton"
        visible: list.panelButtonShown
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        z: 1
        width: 40
        height: 40
        // Named by what it does, as its hint says.
        text: list.controller.isLessonsPanelExpanded ? "ย่อกลับเป็น Split View" : "ขยายรายการบทเรียน"
        // Under the pointer, or reached by the keyboard: a click leaves the focus on the button,
        // and the hint must not stay on screen for it.
        Hint {
            visible: panelButton.hovered || panelButton.visualFocus
            text: panelButton.text
        }
        onClicked: list.controller.isLessonsPanelExpanded ? list.controller.collapseLessonsPanel()
                                                          : list.controller.expandLessonsPanel()
        background: FocusFrame { radius: 20; color: panelButton.down ? Style.quietHovered : Style.surface; framed: panelButton.activeFocus; frameColor: Style.focusRing }
        contentItem: Item {
            Icon {
                anchors.centerIn: parent
                name: list.controller.isLessonsPanelExpanded ? "doubleLeft" : "doubleRight"
                size: 20
                color: Style.darkIcon
            }
        }
    }

    Item {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: exitButton.top
        anchors.topMargin: list.panelButtonShown ? 56 : 8
        anchors.bottomMargin: 8

        Column {
            objectName: "lessonsLoading"
            visible: list.listState === LessonScreenController.ListState.Loading
            anchors.centerIn: parent
            spacing: 16
            Spinner { running: parent.visible; anchors.horizontalCenter: parent.horizontalCenter; Accessible.role: Accessible.Indicator; Accessible.name: loadingText.text }
            PlainLabel { id: loadingText; text: "กำลังโหลดบทเรียน..."; color: Style.secondaryText; font.pixelSize: 15 }
        }
        Column {
            objectName: "lessonsError"
            visible: list.listState === LessonScreenController.ListState.Error
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 12
            Icon { name: "error"; size: 56; color: Style.alertIcon; anchors.horizontalCenter: parent.horizontalCenter }
            PlainLabel {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 8
                text: list.controller.errorMessage
                font.pixelSize: 15
                color: Style.strongText
            }
        }
        Column {
            objectName: "lessonsEmpty"
            visible: list.listState === LessonScreenController.ListState.Empty
            anchors.centerIn: parent
            spacing: 8
            Icon { name: "book"; size: 56; color: Style.hintText; anchors.horizontalCenter: parent.horizontalCenter }
            PlainLabel { text: "ไม่พบบทเรียน"; font.bold: true; font.pixelSize: 17; color: Style.strongText; anchors.horizontalCenter: parent.horizontalCenter }
            PlainLabel { text: "ไม่มีข้อมูลบทเรียน"; font.pixelSize: 14; color: Style.hintText; anchors.horizontalCenter: parent.horizontalCenter }
        }

        RevealingFlickable {
            id: flick
            objectName: "lessonScroll"
            visible: list.listState === LessonScreenController.ListState.Lessons
            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: lessonColumn.height + 16
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: lessonColumn
                x: 8
                width: flick.width - 16
                spacing: 10
                // Comes in once, when the list is made: a fade with a short upward slide.
                opacity: 0
                transform: Translate { id: slide; y: 20 }
                ParallelAnimation {
                    running: true
                    NumberAnimation { target: lessonColumn; property: "opacity"; to: 1; duration: 800; easing.type: Easing.OutCubic }
                    NumberAnimation { target: slide; property: "y"; to: 0; duration: 800; easing.type: Easing.OutCubic }
                }

                Repeater {
                    model: list.controller.lessons
                    // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
                    // qmllint disable unqualified
                    LessonCard {
                        width: lessonColumn.width
                        onToggled: list.controller.toggleLesson(index)
                        onChapterChosen: chapterRow => list.controller.chooseChapter(index, chapterRow)
                        onDocumentPressed: label => list.controller.downloadDocument(index, label)
                    }
                    // qmllint enable unqualified
                }
            }
        }
    }

    ActionButton {
        id: exitButton
        objectName: "exitButton"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        height: 48
        text: "ออกจากห้องเรียน"
        onClicked: list.controller.exit()
        background: FocusFrame { radius: 10; color: exitButton.down ? Style.alertDark : Style.alert; framed: exitButton.activeFocus; frameColor: Style.focusRing }
        contentItem: Row {
            spacing: 8
            Item { width: Math.max(0, (exitButton.availableWidth - exitText.implicitWidth - 28) / 2); height: 1 }
            Icon { name: "logout"; size: 20; color: Style.onColor; anchors.verticalCenter: parent.verticalCenter }
            PlainLabel { id: exitText; text: exitButton.text; color: Style.onColor; font.pixelSize: 15; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
        }
    }
}
