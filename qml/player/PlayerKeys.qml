// The player's keys, the same inline and in full screen: Space or K play and pause, Left and
// Right seek 10 s, Up and Down change the volume, M mutes (and unmutes to the level it had),
// F asks for full screen (or leaves it), in full screen Escape leaves, and "?" or F1 lists the
// keys. Other keys and chords pass on.
import QtQuick
import Varnelo

QtObject {
    id: keys
    // The inline player or the full-screen page's logic: both offer these operations.
    required property PlayerControls controls
    property bool inFullscreen: false
    readonly property real seekStep: 10
    readonly property real volumeStep: 0.1

    signal fullscreenKey()
    signal leaveKey()
    // "?" or F1: the list of keys.
    signal helpKey()

    function handle(event) {
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
            return
        switch (event.key) {
        case Qt.Key_Space:
        case Qt.Key_K:
            keys.controls.togglePlayPause()
            break
        case Qt.Key_Left:
            keys.controls.seekBy(-keys.seekStep)
            break
        case Qt.Key_Right:
            keys.controls.seekBy(keys.seekStep)
            break
        case Qt.Key_Up:
            keys.controls.changeVolumeBy(keys.volumeStep)
            break
        case Qt.Key_Down:
            keys.controls.changeVolumeBy(-keys.volumeStep)
            break
        case Qt.Key_M:
            keys.controls.muteOrRestore()
            break
        case Qt.Key_F:
            if (keys.inFullscreen)
                keys.leaveKey()
            else
                keys.fullscreenKey()
            break
        case Qt.Key_Question:
        case Qt.Key_F1:
            keys.helpKey()
            break
        case Qt.Key_Escape:
            if (!keys.inFullscreen)
                return
            keys.leaveKey()
            break
        default:
            return
        }
        event.accepted = true
    }
}
