// The bar along the foot of the picture, over a shade: the progress slider above a row with
// play or pause, the time and the volume. Inline the row ends with the full-screen button; in
// full screen the play button is larger and the row ends with the speed choice and the volume
// with its mute button instead. `controls` is the inline player or the full-screen page's
// logic: both offer the same properties and operations.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnelo
import Varnelo.Shell

Item {
    id: bar
    objectName: "bottomBar"
    required property PlayerControls controls
    property bool fullscreenVariant: false
    // The player's keys: on the progress slider too, its arrows seek by 10 s and change the volume.
    property PlayerKeys keys: null

    signal fullscreenClicked()
    signal keysClicked()

    implicitHeight: rows.implicitHeight + 20

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Style.playerShade }
        }
    }

    ColumnLayout {
        id: rows
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.bottomMargin: bar.fullscreenVariant ? 12 : 6
        spacing: 2

        PlayerSlider {
            objectName: "progressSlider"
            Layout.fillWidth: true
            fillColor: Style.alert
            value: bar.controls.progress
            // One seek for a click or a drag, where the pointer lets go; the keyboard and the
            // accessibility actions move it unpressed, and seek at once.
            onMoved: if (!pressed) bar.controls.seekToFraction(value)
            onPressedChanged: if (!pressed) bar.controls.seekToFraction(position)
            Keys.onPressed: (event) => {
                if (bar.keys)
                    bar.keys.handle(event)
            }
            Accessible.name: "ตำแหน่งวีดีโอ " + bar.controls.timeText
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            PlayerButton {
                objectName: "playPauseButton"
                iconName: bar.controls.isPlaying ? "pause" : "play"
                iconSize: bar.fullscreenVariant ? 32 : 22
                text: bar.controls.isPlaying ? "หยุดชั่วคราว" : "เล่น"
                onClicked: bar.controls.togglePlayPause()
            }
            PlainLabel {
                objectName: "timeText"
                text: bar.controls.timeText
                color: Style.onColor
                font.pixelSize: bar.fullscreenVariant ? 15 : 13
                Accessible.ignored: true
            }

            // Inline: the volume's symbol and its slider, then the full-screen button at the end.
            Icon {
                objectName: "volumeSymbol"
                visible: !bar.fullscreenVariant
                name: bar.controls.volumeLevel === PlayerControls.VolumeLevel.Muted ? "volumeMuted"
                    : bar.controls.volumeLevel === PlayerControls.VolumeLevel.Low ? "volumeLow" : "volumeHigh"
                size: 20
                color: Style.onColor
            }
            PlayerSlider {
                objectName: "volumeSlider"
                visible: !bar.fullscreenVariant
                Layout.preferredWidth: 80
                stepSize: 0.1
                value: bar.controls.volume
                onMoved: bar.controls.setVolume(value)
                Accessible.name: "ระดับเสียง " + Math.round(bar.controls.volume * 100) + "%"
            }

            Item { Layout.fillWidth: true; implicitHeight: 1 }

            // The viewing time the course has left, as the server last said.
            Row {
                objectName: "timeLeft"
                visible: bar.controls.timeLeftText !== ""
                spacing: 4
                Accessible.role: Accessible.StaticText
                Accessible.name: timeLeftLabel.text
                Icon {
                    name: "clock"
                    size: bar.fullscreenVariant ? 18 : 16
                    color: Style.onColor
                    anchors.verticalCenter: parent.verticalCenter
                }
                PlainLabel {
                    id: timeLeftLabel
                    objectName: "timeLeftText"
                    text: bar.controls.timeLeftText
                    color: Style.onColor
                    font.pixelSize: bar.fullscreenVariant ? 15 : 13
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            PlayerButton {
                objectName: "keysButton"
                iconName: "keyboard"
                iconSize: bar.fullscreenVariant ? 24 : 20
                text: "แป้นพิมพ์ลัด"
                hint: text
                onClicked: bar.keysClicked()
            }

            PlayerButton {
                objectName: "fullscreenButton"
                visible: !bar.fullscreenVariant
                iconName: "fullscreen"
                text: "เต็มจอ"
                hint: "Fullscreen"
                onClicked: bar.fullscreenClicked()
            }

            // Full screen: the quality and the speed choices, then the mute button and the slider,
            // 130 wide together.
            QualityMenu {
                objectName: "fullscreenQualityMenu"
                visible: bar.fullscreenVariant && bar.controls.qualityOptions.length > 1
                controls: bar.controls
                boxColor: Style.glass
            }
            SpeedMenu {
                objectName: "fullscreenSpeedMenu"
                visible: bar.fullscreenVariant
                controls: bar.controls
                boxColor: Style.glass
            }
            RowLayout {
                visible: bar.fullscreenVariant
                Layout.fillWidth: false
                Layout.preferredWidth: 130
                spacing: 2
                PlayerButton {
                    objectName: "muteButton"
                    iconName: bar.controls.volume === 0 ? "volumeMuted" : "volumeHigh"
                    text: bar.controls.volume === 0 ? "เปิดเสียง" : "ปิดเสียง"
                    onClicked: bar.controls.toggleMute()
                }
                PlayerSlider {
                    objectName: "fullscreenVolumeSlider"
                    Layout.fillWidth: true
                    stepSize: 0.1
                    value: bar.controls.volume
                    onMoved: bar.controls.setVolume(value)
                    Accessible.name: "ระดับเสียง " + Math.round(bar.controls.volume * 100) + "%"
                }
            }
        }
    }
}
