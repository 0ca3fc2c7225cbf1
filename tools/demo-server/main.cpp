// varnelo-demo-server: the stand-in service for running and testing the client locally.
//
//   varnelo-demo-server --settings FILE --cert PEM --key PEM --media DIR [--faults FILE] [--state FILE]
//   varnelo-demo-server --print-app-version TEXT
//
// Listens on 127.0.0.1 only, at the ports of the settings' baseUrl (API, streams) and
// documentFileOrigin (document files). DIR is what scripts/make-demo-media generates. The
// sessions, quota and last plays live in the state file, so a restart logs nobody out.

#include "AccountStore.h"
#include "ApiRoutes.h"
#include "DemoCatalogue.h"
#include "Faults.h"
#include "FileRoutes.h"
#include "RequestLog.h"

#include "core/BuildSettings.h"
#include "protocol/ApiEncoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace varnelo;
using namespace varnelo::demo;

namespace {

// Goes to stdout with exit code 0 when asked for, and to stderr with exit code 2 when the command
// line is wrong.
const char *const kUsage =
    "usage: varnelo-demo-server --settings FILE --cert PEM --key PEM --media DIR [--faults FILE]\n"
    "                           [--state FILE]\n"
    "       varnelo-demo-server --print-app-version TEXT\n"
    "\n"
    "Serves the demo accounts demo, demo2, demo1000 (1,000 courses), demobig (200 courses\n"
    "of 25 lessons of 8 chapters) and demohostile (markup in its texts, numbers out of range,\n"
    "credentials in its video addresses), each with the password demo1234, on 127.0.0.1 at the ports\n"
    "of the settings' baseUrl and documentFileOrigin. DIR is made by scripts/make-demo-media.\n"
    "\n"
    "--state FILE   where the live sessions, the quota left and the last plays are kept, so that\n"
    "               a restart (or a crash) of the server logs nobody out and loses no report it\n"
    "               answered; an SQLite database, made when missing (default: DIR/demo-state.sqlite).\n"
    "               Expiry dates count from the first start on the file: delete it to start afresh.\n"
    "\n"
    "--faults FILE  spoils the replies of chosen endpoints on purpose. FILE holds a JSON object\n"
    "               such as {\"login\": \"reset\", \"hls\": \"stall\"} and is read again whenever it\n"
    "               changes (a missing or empty file: no faults). Endpoints: login, sync, last_play,\n"
    "               document_link, document_file, hls (playlists and segments), hls_segment (the\n"
    "               segments only). Faults: refuse (connection closed, no reply),\n"
    "               reset (closed in the middle of the body), stall (no reply until FILE changes or\n"
    "               the client leaves), 500, 503, 302, 307 (to a path of this server), truncated\n"
    "               (half the body), html (an HTML page with 200), not_object (a JSON list),\n"
    "               huge (the reply padded to 50 MB, streamed), content_type\n"
    "               (application/octet-stream), drip (one byte every 200 ms), deep (a JSON reply\n"
    "               nested 30,000 levels deep), realtime (segments no sooner than real time allows,\n"
    "               4 s ahead of the first one asked for; for hls or hls_segment), slow (the\n"
    "               whole reply at 128 KiB/s, a line of about 1 Mbit/s).\n"
    "               {\"drop_all\": N} drops every request of every endpoint for N seconds (up to\n"
    "               600) from when the plan is read, as a network gone for a while. An untrusted\n"
    "               certificate is a matter of --cert: make-demo-media also makes untrusted.pem.\n";

// Returns the exit code, so that main can report and leave in one statement. Code 1 is for a
// failed start, as against 2 for wrong usage.
int fail(const QString &message)
{
    std::fprintf(stderr, "varnelo-demo-server: %s\n", qPrintable(message));
    return 1;
}

bool isLoopbackHost(const QString &host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost");
}

bool isPathToken(const QString &token)
{
    // The same letters and length as the token group in the /resources/ route of FileRoutes.cpp,
    // so a token accepted here can also be matched there. An empty token does not pass.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]{1,128}$"));
    return re.match(token).hasMatch();
}

// Tells which of the catalogue's streams and documents the media directory lacks: the server
// still runs, but those requests will answer 404.
void reportMissingMedia(const QString &mediaDir)
{
    int missing = 0;
    // Looks for each stream's index.m3u8 only; absent variants or segments are not counted.
    for (const std::string &stream : streamNames())
        if (!QFileInfo::exists(streamPlaylist(mediaDir, stream)))
            ++missing;
    for (const DocumentRef &doc : documents())
        if (!QFileInfo::exists(documentFile(mediaDir, doc.type, doc.code)))
            ++missing;
    if (missing)
        requestlog::line(QStringLiteral("[DemoServer] ⚠️ ") + QString::number(missing)
                         + QStringLiteral(" streams or documents are missing from ") + mediaDir
                         + QStringLiteral(" (run scripts/make-demo-media)"));
}

} // namespace

int main(int argc, char **argv)
{
    // When an option is repeated, the last value wins.
    std::map<std::string, std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        // Takes effect as soon as it is reached, before any check for required or unknown options.
        if (key == "-h" || key == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Each remaining option needs a name starting with "--" and a value after it. With --cert
        // as the last argument, i + 1 equals argc and the usage is shown.
        if (key.rfind("--", 0) != 0 || i + 1 >= argc) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        // Steps over the value, so a value that itself starts with "--" is taken as it is and not
        // read as an option.
        args[key] = argv[++i];
    }

    // Comes before the check for required options because this mode works without settings,
    // certificate or media. An empty result is reported through exit code 1.
    if (auto it = args.find("--print-app-version"); it != args.end()) {
        const QString scrambled = ApiEncoder::hexStringWithLittleEncode(QString::fromStdString(it->second));
        std::printf("%s\n", qPrintable(scrambled));
        return scrambled.isEmpty() ? 1 : 0;
    }
    for (const char *required : {"--settings", "--cert", "--key", "--media"}) {
        // Uses count because args[required] would insert an empty entry for a missing option.
        if (!args.count(required)) {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    // Unknown names are collected above like any other and refused only here, so a mistyped option
    // stops the start instead of being ignored.
    for (const auto &[key, value] : args)
        if (key != "--settings" && key != "--cert" && key != "--key" && key != "--media" && key != "--faults"
            && key != "--state") {
            std::fputs(kUsage, stderr);
            return 2;
        }

    const QString settingsPath = QString::fromStdString(args["--settings"]);
    QFile settingsFile(settingsPath);
    if (!settingsFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the settings file ") + settingsPath);
    QString error;
    const auto settings =
        BuildSettings::fromJson(settingsFile.readAll(), QFileInfo(settingsPath).absolutePath(), &error);
    if (!settings)
        return fail(QStringLiteral("unusable settings: ") + error);
    const QUrl apiOrigin(settings->baseUrl);
    const QUrl fileOrigin(settings->documentFileOrigin);
    if (!isLoopbackHost(apiOrigin.host()) || !isLoopbackHost(fileOrigin.host()))
        return fail(QStringLiteral("baseUrl and documentFileOrigin must be on 127.0.0.1 or localhost"));
    const int apiPort = apiOrigin.port(443);
    const int filePort = fileOrigin.port(443);
    if (apiPort == filePort)
        return fail(QStringLiteral("baseUrl and documentFileOrigin need two different ports"));
    // The tokens become path segments of the routes and of the fault prefixes below, so a slash or
    // an empty token would change which requests match.
    for (const QString &token : {settings->loginPathToken, settings->syncPathToken, settings->lastPlayPathToken,
                                 settings->printDocumentPathToken, settings->tabletDocumentPathToken})
        if (!isPathToken(token))
            return fail(QStringLiteral("path tokens must be letters and digits"));

    const QFileInfo media(QString::fromStdString(args["--media"]));
    if (!media.isDir())
        return fail(QStringLiteral("the media directory does not exist: ") + media.filePath());
    // From here on the path is absolute and free of symbolic links, whatever form was given on the
    // command line.
    const QString mediaDir = media.canonicalFilePath();
    const std::string cert = args["--cert"];
    const std::string key = args["--key"];
    // Checked separately to give a clearer message than the later is_valid test, which can't tell
    // an unreadable file from an unusable one.
    if (!QFileInfo(QString::fromStdString(cert)).isReadable() || !QFileInfo(QString::fromStdString(key)).isReadable())
        return fail(QStringLiteral("cannot read the certificate or its key"));

    // A peer that goes away mid-reply must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // SIGINT and SIGTERM are taken by sigwait below; the worker threads inherit the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Has to happen before any thread starts: a thread without this mask could receive SIGTERM and
    // end the process by the default action, skipping the orderly stop. A signal that arrives
    // during start-up stays pending until sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    reportMissingMedia(mediaDir);
    // The default file sits directly in the media directory, outside the hls and documents folders
    // that FileRoutes.cpp serves from.
    const QString statePath = args.count("--state") ? QString::fromStdString(args["--state"])
                                                    : QDir(mediaDir).filePath(QStringLiteral("demo-state.sqlite"));
    QString stateError;
    std::unique_ptr<StateFile> state = StateFile::open(statePath, &stateError);
    if (!state)
        return fail(QStringLiteral("cannot use the state file ") + statePath + QStringLiteral(": ") + stateError);
    // Being optional lets the store be constructed inside the try block and still live until the
    // end of main.
    std::optional<AccountStore> accounts;
    try {
        // Hands the state file over to the store; state must not be used after this.
        accounts.emplace(settings->baseUrl, AccountStore::SteadyClock::now, std::move(state));
    } catch (const std::exception &e) {
        return fail(QStringLiteral("cannot use the state file ") + statePath + QStringLiteral(": ")
                    + QString::fromUtf8(e.what()));
    }
    AccountStore &store = *accounts;
    requestlog::line(QStringLiteral("[DemoServer] 💾 State: ") + statePath);

    // One server per origin, both with the same certificate. Loading problems do not throw here
    // but show in is_valid, so that has to be asked before going on.
    httplib::SSLServer api(cert.c_str(), key.c_str());
    httplib::SSLServer files(cert.c_str(), key.c_str());
    if (!api.is_valid() || !files.is_valid())
        return fail(QStringLiteral("the certificate or key is not usable"));
    for (httplib::Server *server : {static_cast<httplib::Server *>(&api), static_cast<httplib::Server *>(&files)}) {
        // Caps a request body at 64 * 1024 = 65,536 bytes; httplib refuses a larger one itself.
        server->set_payload_max_length(64 * 1024);
        // Rethrowing is the way to get at the message inside an exception_ptr. Something thrown
        // that is not a std::exception keeps the text "unknown failure". The detail goes to the
        // log, while the client gets a fixed text.
        server->set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr ep) {
            QString what = QStringLiteral("unknown failure");
            try {
                std::rethrow_exception(ep);
            } catch (const std::exception &e) {
                what = QString::fromUtf8(e.what());
            } catch (...) { }
            requestlog::note({}, QStringLiteral("❌ internal error: ") + what);
            res.status = 500;
            res.set_content("{\"AppMessage\":\"Error! Internal server error\"}", "application/json; charset=utf-8");
        });
    }

    ApiRoutes routes({settings->baseUrl, settings->documentFileOrigin, settings->loginPathToken.toStdString(),
                      settings->syncPathToken.toStdString(), settings->lastPlayPathToken.toStdString(),
                      settings->printDocumentPathToken.toStdString(), settings->tabletDocumentPathToken.toStdString(),
                      mediaDir},
                     store);
    routes.install(api);
    installDocumentRoutes(files, mediaDir, settings->printDocumentPathToken.toStdString(),
                          settings->tabletDocumentPathToken.toStdString());
    // Each server logs with its own origin, so the lines show which of the two answered.
    requestlog::install(api, settings->baseUrl);
    requestlog::install(files, settings->documentFileOrigin);

    // The post-routing handlers below hold this plan and the prefixes by reference. They are
    // destroyed before the servers when main returns, which is why both listener threads must have
    // ended by then.
    FaultPlan faults(args.count("--faults") ? QString::fromStdString(args["--faults"]) : QString());
    faults.setRedirectTarget(settings->baseUrl.toStdString() + "/fault-redirect-target");
    // The slashes on both sides make the whole first segment count: token ab gives /ab/, which
    // does not match /abc/x.
    const std::string loginPrefix = "/" + settings->loginPathToken.toStdString() + "/";
    const std::string syncPrefix = "/" + settings->syncPathToken.toStdString() + "/";
    const std::string lastPlayPrefix = "/" + settings->lastPlayPathToken.toStdString() + "/";
    auto startsWith = [](const std::string &path, const std::string &prefix) { return path.rfind(prefix, 0) == 0; };
    // httplib runs this after the route has composed its reply and before it is sent, so a fault
    // works on the real answer and the handler's effects have already taken place. A dropped
    // request needs no further fault.
    api.set_post_routing_handler([&](const httplib::Request &req, httplib::Response &res) {
        if (faults.dropped(settings->baseUrl, req))
            return;
        const std::string &path = req.path;
        // The first matching prefix decides. Other paths give nullptr and are left alone by the
        // endpoint faults, though dropped above has already seen them.
        const char *endpoint = startsWith(path, loginPrefix)             ? "login"
                               : startsWith(path, syncPrefix)            ? "sync"
                               : startsWith(path, lastPlayPrefix)        ? "last_play"
                               : startsWith(path, "/download-document/") ? "document_link"
                               : startsWith(path, "/media/hls/")         ? "hls"
                                                                         : nullptr;
        // A segment can meet two faults, in this order: seg3.ts goes through hls here and then
        // hls_segment, while index.m3u8 goes through hls only.
        if (endpoint)
            faults.apply(endpoint, settings->baseUrl, req, res);
        // A stream's segments can also be spoilt on their own, its playlist left as it is.
        if (startsWith(path, "/media/hls/") && path.size() > 3 && path.compare(path.size() - 3, 3, ".ts") == 0)
            faults.apply("hls_segment", settings->baseUrl, req, res);
    });
    files.set_post_routing_handler([&](const httplib::Request &req, httplib::Response &res) {
        if (faults.dropped(settings->documentFileOrigin, req))
            return;
        // Applies to each reply under this prefix, including the 404 for an unknown token or file.
        if (startsWith(req.path, "/resources/"))
            faults.apply("document_file", settings->documentFileOrigin, req, res);
    });

    // Both ports are bound before any thread exists, so a port already in use still ends the
    // program with a plain message and return code.
    if (!api.bind_to_port("127.0.0.1", apiPort))
        return fail(QStringLiteral("cannot listen on 127.0.0.1:") + QString::number(apiPort));
    if (!files.bind_to_port("127.0.0.1", filePort))
        return fail(QStringLiteral("cannot listen on 127.0.0.1:") + QString::number(filePort));

    // A listener that ends by itself (socket failure) stops the whole server.
    std::atomic<int> listenersDone{0};
    // The count goes up before the signal is sent, so the main thread sees it once it wakes. In an
    // ordinary stop these signals are sent as well, but being blocked they merely stay pending.
    auto serve = [&listenersDone](httplib::Server &server) {
        server.listen_after_bind();
        ++listenersDone;
        kill(getpid(), SIGTERM);
    };
    // std::thread copies its arguments and a server can't be copied, hence std::ref. Both servers
    // and listenersDone must outlive the threads.
    std::thread apiThread(serve, std::ref(api));
    std::thread fileThread(serve, std::ref(files));
    requestlog::line(QStringLiteral("[DemoServer] ✅ Listening: API ") + settings->baseUrl
                     + QStringLiteral(" (127.0.0.1:") + QString::number(apiPort) + QStringLiteral("), documents ")
                     + settings->documentFileOrigin + QStringLiteral(" (127.0.0.1:") + QString::number(filePort)
                     + QStringLiteral("), media ") + mediaDir);

    int signal = 0;
    // The main thread sleeps here for the server's whole life. It wakes for SIGINT, for SIGTERM
    // from outside, or for the SIGTERM a finished listener sends.
    sigwait(&stopSignals, &signal);
    requestlog::line(QStringLiteral("[DemoServer] ⏹️ Stopping"));
    faults.stop();
    api.stop();
    files.stop();
    // An idle keep-alive connection holds its worker until its time-out (5 s); nothing is
    // lost by not waiting for that.
    for (int i = 0; i < 50 && listenersDone < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Reached after at most 50 * 20 ms = 1 s of waiting. Returning from main now would destroy
    // objects the workers still use, and destroying a thread that was not joined calls
    // std::terminate. _Exit skips all destructors, and so also the usual flushing, which is why
    // stderr is flushed by hand. Saved state does not depend on a clean close, as each save has
    // already been committed.
    if (listenersDone < 2) {
        std::fflush(stderr);
        std::_Exit(0);
    }
    // Both listeners have counted themselves out, so the joins wait only for the last step of each
    // thread.
    apiThread.join();
    fileThread.join();
    return 0;
}
