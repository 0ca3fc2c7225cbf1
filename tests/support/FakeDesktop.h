#pragma once
// The desktop's browser and clipboard as tests see them: every address handed over and every
// text copied is recorded, and the answers are set by the test.

#include "platform/Clipboard.h"
#include "platform/UrlOpener.h"

#include <QList>
#include <QPair>
#include <stdexcept>

namespace varnelo::test {

class FakeUrlOpener final : public UrlOpener
{
public:
    // Answers per call, in order; the last one repeats.
    QList<bool> answers{true};
    QList<QPair<QUrl, Mode>> opened;

    QCoro::Task<bool> open(QUrl url, Mode mode) override
    {
        opened.append({url, mode});
        const bool answer = answers.isEmpty() ? false : answers.value(opened.size() - 1, answers.last());
        co_return answer;
    }
};

class FakeClipboard final : public Clipboard
{
public:
    QString text;
    // The platform refuses the text (setText throws).
    bool refuse = false;
    void setText(const QString &t) override
    {
        if (refuse)
            throw std::runtime_error("clipboard unavailable");
        text = t;
    }
};

} // namespace varnelo::test
