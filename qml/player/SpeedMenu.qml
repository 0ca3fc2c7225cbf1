// The speed choice: a speed symbol and the current speed, opening the list of the four speeds.
import QtQuick
import Varnelo

OptionMenu {
    id: menu
    objectName: "speedMenu"
    // The inline player or the full-screen page's logic.
    required property PlayerControls controls

    iconName: "speed"
    accessiblePrefix: "ความเร็ว "
    model: menu.controls.speedOptions
    currentIndex: menu.controls.speedIndex
    displayText: currentIndex >= 0 ? currentText : menu.controls.speed + "x"
    onActivated: (index) => menu.controls.setSpeedIndex(index)
}
