#pragma once
// The system clipboard (text only).

#include <QString>

namespace varnelo {

class Clipboard
{
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString &text) = 0;
};

class SystemClipboard final : public Clipboard
{
public:
    void setText(const QString &text) override;
};

} // namespace varnelo
