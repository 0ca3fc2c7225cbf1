#pragma once
// The presenter of short messages above all screens. Initialised with the shell's navigator
// after the first frame; nothing in the application shows a toast through it yet.

#include "navigation/Navigator.h"

namespace varnelo {

class ToastService
{
public:
    void init(Navigator &presenter) { m_presenter = &presenter; }
    Navigator *presenter() const { return m_presenter; }

private:
    Navigator *m_presenter = nullptr;
};

} // namespace varnelo
