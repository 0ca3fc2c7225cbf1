#include "core/Log.h"

#include "core/LogChannels.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace varnelo {

namespace {

// Writes all of size bytes to fd; async-signal-safe.
void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += n;
        size -= size_t(n);
    }
}

// UTF-16 text as UTF-8, through a small buffer on the stack; async-signal-safe, for the crash
// path, where a line not yet encoded cannot be given to the encoder that allocates.
void writeUtf16(int fd, const QChar *text, qsizetype length)
{
    char buffer[1024];
    size_t used = 0;
    for (qsizetype i = 0; i < length; ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < length && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        else if (QChar::isSurrogate(c))
            c = 0xFFFD;
        if (used + 4 > sizeof buffer) {
            writeAll(fd, buffer, used);
            used = 0;
        }
        if (c < 0x80) {
            buffer[used++] = char(c);
        } else if (c < 0x800) {
            buffer[used++] = char(0xC0 | (c >> 6));
            buffer[used++] = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            buffer[used++] = char(0xE0 | (c >> 12));
            buffer[used++] = char(0x80 | ((c >> 6) & 0x3F));
            buffer[used++] = char(0x80 | (c & 0x3F));
        } else {
            buffer[used++] = char(0xF0 | (c >> 18));
            buffer[used++] = char(0x80 | ((c >> 12) & 0x3F));
            buffer[used++] = char(0x80 | ((c >> 6) & 0x3F));
            buffer[used++] = char(0x80 | (c & 0x3F));
        }
    }
    writeAll(fd, buffer, used);
}

// The console behind Log: lines wait in memory until the event loop is idle, then a writer
// thread writes them, so the UI thread neither waits on the console nor encodes a big line (a
// masked login reply is megabytes). Never destroyed: it must outlive every static that logs.
class Console
{
public:
    static Console &instance()
    {
        static Console *console = new Console;
        return *console;
    }

    void add(const QString &text)
    {
        bool handNow = false;
        {
            std::lock_guard lock(m_mutex);
            if (text.size() >= kBigLine) {
                if (!m_pending.isEmpty())
                    m_handed.push_back(Chunk{std::exchange(m_pending, {}), {}});
                m_handed.push_back(Chunk{{}, text});
                handNow = true;
            } else {
                m_pending += text.toUtf8();
                m_pending += '\n';
                handNow = m_pending.size() >= kHandOverBytes;
            }
        }
        if (handNow || !scheduleIdleHandOver())
            handOver();
    }

    // Everything logged so far, written; returns when it is.
    void flush()
    {
        handOver();
        std::unique_lock lock(m_mutex);
        m_drained.wait(lock, [this] { return m_handed.empty() && !m_writing; });
    }

private:
    struct Chunk
    {
        QByteArray bytes; // lines encoded already, or the big line once the writer has encoded it
        QString text;     // one big line, encoded by the writer
    };

    static constexpr qsizetype kBigLine = 64 * 1024;
    static constexpr qsizetype kHandOverBytes = 1024 * 1024;
    static constexpr int kConsole = 2;

    Console()
    {
        installCrashHandlers();
        std::atexit([] { Console::instance().stop(); });
    }

    // Hands the gathered lines to the writer when the event loop is next idle; false where
    // there is no event loop to wait for (no application, or another thread).
    bool scheduleIdleHandOver()
    {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || QThread::currentThread() != app->thread())
            return false;
        if (m_idleHandOverScheduled.exchange(true))
            return true;
        if (m_quitConnectedTo != app) {
            m_quitConnectedTo = app;
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] { Console::instance().flush(); });
        }
        QTimer::singleShot(0, app, [this] {
            m_idleHandOverScheduled = false;
            handOver();
        });
        return true;
    }

    void handOver()
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_pending.isEmpty())
                m_handed.push_back(Chunk{std::exchange(m_pending, {}), {}});
            if (m_handed.empty())
                return;
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
        }
        m_wake.notify_one();
    }

    // Where the writer is: the chunk's index (high bits) and the bytes of it written.
    static quint64 progress(size_t index, qsizetype done) { return (quint64(index) << 40) | quint64(done); }

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return !m_handed.empty() || m_stopping; });
            if (m_handed.empty())
                return;
            m_progress = progress(0, 0);
            m_writing = true;
            m_inWriter.swap(m_handed);
            lock.unlock();
            for (size_t i = 0; i < m_inWriter.size(); ++i) {
                Chunk &chunk = m_inWriter[i];
                m_progress = progress(i, 0);
                if (!chunk.text.isNull()) {
                    chunk.bytes = chunk.text.toUtf8();
                    chunk.bytes += '\n';
                }
                write(i, chunk.bytes);
            }
            lock.lock();
            m_inWriter.clear();
            m_writing = false;
            m_drained.notify_all();
        }
    }

    void write(size_t index, const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            // Either the crash path sees this write under way and waits for it, or this
            // thread sees the crash and leaves the rest to it.
            m_inWrite = true;
            while (m_crashing) {
                m_inWrite = false;
                ::pause();
            }
            const ssize_t n = ::write(kConsole, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0) {
                done += n;
                m_progress = progress(index, done);
            }
            m_inWrite = false;
            if (n < 0 && errno != EINTR)
                return;
        }
    }

    void stop()
    {
        flush();
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

    static void writeChunk(const Chunk &chunk, qsizetype from)
    {
        if (from == 0 && !chunk.text.isNull()) {
            writeUtf16(kConsole, chunk.text.constData(), chunk.text.size());
            writeAll(kConsole, "\n", 1);
        } else {
            writeAll(kConsole, chunk.bytes.constData() + from, size_t(chunk.bytes.size() - from));
        }
    }

    // The crash path: what the writer has not written yet, in order, with write(2) alone. The
    // other threads go on, so the writer is first held off the console.
    void writeUnwritten()
    {
        m_crashing = true;
        for (int i = 0; m_inWrite && i < 2000; ++i) {
            const timespec wait{0, 1000 * 1000};
            nanosleep(&wait, nullptr);
        }
        if (m_writing) {
            const quint64 at = m_progress;
            const size_t index = size_t(at >> 40);
            for (size_t i = index; i < m_inWriter.size(); ++i)
                writeChunk(m_inWriter[i], i == index ? qsizetype(at & ((quint64(1) << 40) - 1)) : 0);
        }
        for (const Chunk &chunk : m_handed)
            writeChunk(chunk, 0);
        writeAll(kConsole, m_pending.constData(), size_t(m_pending.size()));
    }

    static inline struct sigaction s_previous[3];
    static constexpr int kCrashSignals[3] = {SIGSEGV, SIGABRT, SIGTERM};

    static void onCrashSignal(int signal)
    {
        Console::instance().writeUnwritten();
        // The handler that was there before (the default one: the process ends) takes over.
        for (size_t i = 0; i < std::size(kCrashSignals); ++i)
            if (kCrashSignals[i] == signal)
                sigaction(signal, &s_previous[i], nullptr);
        raise(signal);
    }

    static void installCrashHandlers()
    {
        struct sigaction action = {};
        action.sa_handler = &Console::onCrashSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        for (size_t i = 0; i < std::size(kCrashSignals); ++i)
            sigaction(kCrashSignals[i], &action, &s_previous[i]);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    QByteArray m_pending;
    std::vector<Chunk> m_handed;
    std::vector<Chunk> m_inWriter; // the writer's, while m_writing
    std::atomic<bool> m_writing{false};
    std::atomic<quint64> m_progress{0};
    std::atomic<bool> m_inWrite{false};
    std::atomic<bool> m_crashing{false};
    bool m_stopping = false;
    QCoreApplication *m_quitConnectedTo = nullptr;
    std::atomic<bool> m_idleHandOverScheduled{false};
    std::thread m_thread;
};

struct LogState
{
    std::map<int, Log::Sink> sinks;
    int nextId = 1;
    bool console = true;
};

LogState &state()
{
    static LogState s;
    return s;
}

bool isSecretKey(const std::string &key)
{
    return key == "login_token" || key == "student_account_encrypted_2_password" || key == "token"
           || key == "access_token";
}

bool isPasswordKey(const std::string &key) { return key == "user_password" || key == "password"; }

bool looksLikeFramedToken(const std::string &s) { return s.size() >= 3 && s.front() == '|' && s.back() == '|'; }

// An address with a user name or password before its host ("https://user:pw@host/…").
bool carriesUserInfo(const std::string &text)
{
    const size_t scheme = text.find("://");
    if (scheme == std::string::npos)
        return false;
    const size_t at = text.find('@', scheme + 3);
    return at != std::string::npos && at < text.find_first_of("/?#", scheme + 3);
}

const QRegularExpression &framedTokenPattern()
{
    static const QRegularExpression re(QStringLiteral(R"(\|[^|\s"&]{2,}\|)"));
    return re;
}

const QRegularExpression &pathTokenPattern()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]{32,}$"));
    return re;
}
} // namespace

namespace {

QString qtMessageText(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QString text;
    switch (type) {
    case QtDebugMsg:
        break;
    case QtInfoMsg:
        text = QStringLiteral("info ");
        break;
    case QtWarningMsg:
        text = QStringLiteral("warning ");
        break;
    case QtCriticalMsg:
        text = QStringLiteral("critical ");
        break;
    case QtFatalMsg:
        text = QStringLiteral("fatal ");
        break;
    }
    if (context.category && qstrcmp(context.category, "default") != 0)
        text += QLatin1String(context.category) + QStringLiteral(": ");
    return text + Log::maskAddresses(message);
}

void receiveQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString text = qtMessageText(type, context, message);
    QCoreApplication *app = QCoreApplication::instance();
    // The log and its sinks belong to the UI thread; a message of another thread (the render
    // thread, a worker) joins the queue there, behind the lines logged before it.
    if (type != QtFatalMsg && app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [text] { logs::qt(text); }, Qt::QueuedConnection);
        return;
    }
    logs::qt(text);
    if (type == QtFatalMsg) {
        Log::flushConsole();
        std::abort();
    }
}

} // namespace

QtMessageHandler Log::captureQtMessages() { return qInstallMessageHandler(&receiveQtMessage); }

void Log::line(const QString &text)
{
    auto &s = state();
    if (s.console)
        Console::instance().add(text);
    // Copy first: a sink may remove itself while being called.
    const auto sinks = s.sinks;
    for (const auto &[id, sink] : sinks)
        sink(text);
}

int Log::addSink(Sink sink)
{
    auto &s = state();
    const int id = s.nextId++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::removeSink(int id) { state().sinks.erase(id); }

void Log::setConsoleEnabled(bool enabled) { state().console = enabled; }

void Log::flushConsole() { Console::instance().flush(); }

QString Log::maskToken(const QString &token) { return QStringLiteral("<%1 chars>").arg(token.size()); }

QString Log::maskUrl(const QString &url)
{
    QUrl parsed(url);
    if (!parsed.isValid())
        return QStringLiteral("<invalid url>");
    QStringList segments = parsed.path().split(QLatin1Char('/'));
    for (QString &segment : segments) {
        if (pathTokenPattern().match(segment).hasMatch())
            segment = maskToken(segment);
    }
    // User info is a secret of its own (a name and a password), never the log's to show.
    QString masked = parsed.scheme() + QStringLiteral("://");
    if (!parsed.userInfo().isEmpty())
        masked += QStringLiteral("***@");
    const QString host = parsed.host(QUrl::FullyEncoded);
    masked += host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    if (parsed.port() >= 0)
        masked += QLatin1Char(':') + QString::number(parsed.port());
    masked += segments.join(QLatin1Char('/'));
    if (parsed.hasQuery())
        masked += QStringLiteral("?<query>");
    return masked;
}

QString Log::maskAddresses(const QString &text)
{
    static const QRegularExpression address(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.-]*://[^\s'"<>]+)"));
    QString out;
    qsizetype last = 0;
    for (auto it = address.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += maskUrl(m.captured());
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

namespace {

// Values nest no deeper than the JSON reader lets a text nest, so the recursion is bounded; a
// value built deeper than that by other means is cut off rather than walked.
Json maskJsonAt(const Json &value, int depth)
{
    if (value.is_structured() && depth > json::kMaxDepth)
        return "<nested too deep>";
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (isPasswordKey(it.key()))
                out[it.key()] = "***";
            else if (isSecretKey(it.key()) && it.value().is_string())
                out[it.key()] = json::str(Log::maskToken(json::qstr(it.value().get<std::string>())));
            else
                out[it.key()] = maskJsonAt(it.value(), depth + 1);
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto &item : value)
            out.push_back(maskJsonAt(item, depth + 1));
        return out;
    }
    if (value.is_string()) {
        const std::string &text = value.get_ref<const std::string &>();
        if (looksLikeFramedToken(text))
            return json::str(Log::maskToken(json::qstr(text)));
        if (carriesUserInfo(text))
            return json::str(Log::maskUrl(json::qstr(text)));
    }
    return value;
}

} // namespace

Json Log::maskJson(const Json &value) { return maskJsonAt(value, 1); }

QString Log::maskBody(const QByteArray &body) { return maskBody(body, json::parse(body)); }

QString Log::maskBody(const QByteArray &body, const std::optional<Json> &parsed)
{
    if (parsed && (parsed->is_object() || parsed->is_array()))
        return json::dump(maskJson(*parsed));
    QString text = QString::fromUtf8(body);
    // Form bodies: hide the password value whatever it is.
    static const QRegularExpression password(QStringLiteral("((?:^|&)(?:user_)?password=)[^&]*"));
    text.replace(password, QStringLiteral("\\1***"));
    QString out;
    qsizetype last = 0;
    auto it = framedTokenPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        out += maskToken(m.captured());
        last = m.capturedEnd();
    }
    out += text.mid(last);
    // Percent-encoded framed tokens in form bodies ("%7C...%7C").
    static const QRegularExpression encoded(QStringLiteral("%7C[^&%]{2,}%7C"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString result;
    last = 0;
    auto jt = encoded.globalMatch(out);
    while (jt.hasNext()) {
        const auto m = jt.next();
        result += out.mid(last, m.capturedStart() - last);
        result += maskToken(QUrl::fromPercentEncoding(m.captured().toUtf8()));
        last = m.capturedEnd();
    }
    result += out.mid(last);
    return result;
}

} // namespace varnelo
