#pragma once
// The login screen's password field as assistive technology sees it. Qt Quick's own
// interface for a text field hands the typed password to every client of the accessibility
// bus (as its value and through its text interface) even while the field shows only dots.
// The interface installed here reports a password field whose text is what the field
// shows: one "•" per typed character while the password is hidden, and the password
// itself only while the student has chosen to show it.

namespace varnelo {

// The objectName that marks a QML text field as holding a password.
inline constexpr char kPasswordFieldObjectName[] = "passwordField";

// Installs the accessibility factory for password fields. Must run before the first QML
// item is created: an item keeps the interface it was first given. Repeated calls do nothing.
void installPasswordAccessibility();

} // namespace varnelo
