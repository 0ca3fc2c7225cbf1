// Under the video area: the chosen lesson and chapter (in landscape with a badge saying what the
// player does: "กำลังเล่น", "หยุดชั่วคราว" or "ดูจบแล้ว", nothing while it opens or fails) and the
// buttons to the previous and next chapter.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnelo
import Varnelo.Shell

// A plain column: a layout does not lay its children out again when the panel around it
// becomes visible, which left the card under the buttons.
Column {
    id: panel
    required property LessonScreenController controller
    required property bool landscape
    // The chosen chapter's player, while there is one.
    readonly property DesktopVideoPlayer player: panel.controller.videoView && panel.controller.videoView.player
                                                 ? panel.controller.videoView.player.player : null
    readonly property string badgeText: !panel.player || panel.player.isOpening || panel.player.openError !== ""
                                        || panel.player.isWaiting ? ""
                                      : panel.player.isPlaying ? "กำลังเล่น"
                                      : panel.player.isFinished ? "ดูจบแล้ว" : "หยุดชั่วคราว"

    spacing: 8

    Rectangle {
        objectName: "selectionCard"
        visible: panel.controller.hasSelection
        width: panel.width
        height: names.implicitHeight + 24
        radius: 12
        color: Style.surface
        Accessible.role: Accessible.StaticText
        Accessible.name: panel.controller.selectedLessonName + ", " + panel.controller.selectedChapterName

        ColumnLayout {
            id: names
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 6
            RowLayout {
                spacing: 8
                Icon { name: "book"; size: 18; color: Style.brand }
                PlainLabel {
                    objectName: "selectedLessonName"
                    Layout.fillWidth: true
                    text: panel.controller.selectedLessonName
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 14
                    font.bold: true
                    color: Style.strongText
                }
                Rectangle {
                    objectName: "playerBadge"
                    visible: panel.landscape && panel.badgeText !== ""
                    implicitWidth: playing.implicitWidth + 16
                    implicitHeight: playing.implicitHeight + 6
                    radius: height / 2
                    color: panel.badgeText === "กำลังเล่น" ? Style.success : Style.secondaryText
                    PlainLabel { id: playing; anchors.centerIn: parent; text: panel.badgeText; color: Style.onColor; font.pixelSize: 11; font.bold: true }
                }
            }
            RowLayout {
                spacing: 8
                Icon { name: "play"; size: 18; color: Style.accent }
                PlainLabel {
                    objectName: "selectedChapterName"
                    Layout.fillWidth: true
                    text: panel.controller.selectedChapterName
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 13
                    color: Style.secondaryText
                }
            }
        }
    }

    RowLayout {
        visible: panel.controller.navigationButtonsVisible
        width: panel.width
        spacing: 12
        Repeater {
            model: [{ name: "previousChapter", text: "ตอนก่อน", icon: "chevronLeft" },
                    { name: "nextChapter", text: "ตอนถัดไป", icon: "chevronRight" }]
            // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
            // qmllint disable unqualified
            ActionButton {
                id: step
                required property var modelData
                objectName: modelData.name
                text: modelData.text
                Layout.fillWidth: true
                Layout.preferredHeight: panel.landscape ? 56 : 48
                onClicked: modelData.name === "nextChapter" ? panel.controller.goToNextChapter()
                                                            : panel.controller.goToPreviousChapter()
                background: FocusFrame {
                    radius: 10
                    color: step.down ? Style.brandDark : Style.brand
                    framed: step.activeFocus
                    frameColor: Style.focusRing
                }
                contentItem: Row {
                    spacing: 6
                    layoutDirection: step.modelData.name === "nextChapter" ? Qt.RightToLeft : Qt.LeftToRight
                    Item { width: Math.max(0, (step.availableWidth - stepText.implicitWidth - 26) / 2); height: 1 }
                    Icon { name: step.modelData.icon; size: 20; color: Style.onColor; anchors.verticalCenter: parent.verticalCenter }
                    PlainLabel { id: stepText; text: step.text; color: Style.onColor; font.pixelSize: 15; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
                }
            }
            // qmllint enable unqualified
        }
    }
}
