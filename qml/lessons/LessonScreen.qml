// One course's lesson screen: the header, the lesson list and the video area with the chosen
// chapter, arranged for a window wider than high (the list alone, or split with the video
// panel) or for the rest (video above the list). The logic object holds every value shown.
import QtQuick
import Varnelo
import Varnelo.Player
import Varnelo.Shell

FocusScope {
    id: screen
    objectName: "lessonScreen"
    required property LessonScreenController controller
    // The navigator's arguments; the logic object holds the same values.
    property string courseId
    property string courseName

    // A square window is portrait. A resize sets the width and the height one after the other,
    // so the arrangement is taken once the whole change is in: the video area is rebuilt once.
    readonly property bool windowLandscape: width > height
    readonly property bool landscape: controller.landscape
    readonly property bool split: landscape && !controller.isLessonsPanelExpanded
    readonly property bool wide: width >= 800

    function settleArrangement() { controller.landscape = windowLandscape }
    // A method of Qt the 6.4 lint does not know.
    onWindowLandscapeChanged: Qt.callLater(settleArrangement) // qmllint disable
    // The forced logout's fallback follows every change of what the screen draws from.
    onSplitChanged: controller.environmentChanged()
    onWideChanged: controller.environmentChanged()
    Component.onCompleted: settleArrangement()

    Rectangle { anchors.fill: parent; color: Style.background }

    // While a video plays the window is drawn again for every frame of it. The parts around the
    // video are kept as pictures of themselves then, drawn once each time they change, so a
    // frame costs little more than the video itself (with software OpenGL, drawing the list's
    // cards and texts each frame cost more than decoding).
    LessonHeader {
        id: header
        layer.enabled: screen.controller.videoView !== null
        width: parent.width
        text: screen.controller.headerText
        landscape: screen.landscape
        wide: screen.wide
    }

    Item {
        id: body
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12

        // Portrait: the video box never takes more than half the height the list shares.
        readonly property real portraitVideoWidth: Math.min(width, height * 0.45 * 16 / 9)

        // Declared before the video panel: the keyboard reaches the list first.
        LessonList {
            id: lessonList
            controller: screen.controller
            focus: true
            panelButtonShown: screen.landscape
            layer.enabled: screen.controller.videoView !== null
            x: 0
            y: screen.landscape ? 0 : videoPanel.height + 12
            width: screen.split ? (body.width - 12) * 0.4 : body.width
            height: body.height - y
        }

        Column {
            id: videoPanel
            objectName: "videoPanel"
            visible: !screen.landscape || screen.split
            x: screen.landscape ? lessonList.width + 12 : 0
            width: screen.landscape ? (body.width - 12) * 0.6 : body.width
            spacing: 12

            // The chosen chapter's video area; the placeholder while none is chosen.
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: screen.landscape ? parent.width : body.portraitVideoWidth
                height: width * 9 / 16

                VideoPlaceholder {
                    anchors.fill: parent
                    visible: !screen.controller.videoView
                }
                // The controller makes a new view when the arrangement changes: a new area with it.
                Repeater {
                    model: screen.controller.videoView ? [screen.controller.videoView] : []
                    // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
                    // qmllint disable unqualified
                    delegate: VideoArea {
                        required property VideoPlayerView modelData
                        anchors.fill: parent
                        view: modelData
                        nextChapterOffer: screen.controller.nextChapterOffer
                    }
                    // qmllint enable unqualified
                }
            }
            SelectionPanel {
                layer.enabled: screen.controller.videoView !== null
                width: parent.width
                controller: screen.controller
                landscape: screen.landscape
            }
        }
    }

    ResumeDialog {
        offer: screen.controller.resumeOffer
    }
}
