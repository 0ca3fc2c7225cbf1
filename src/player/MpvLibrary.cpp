/*
 * Looks up the mpv functions at run time and hands them out as one table of pointers. The first
 * call of get() runs load(), which opens the shared library, finds each function by its exported
 * name and returns the table only when it is complete. Callers therefore check the table for null,
 * not its separate pointers.
 */
#include "player/MpvLibrary.h"

#include "core/LogChannels.h"

#include <QLibrary>
#include <memory>
#include <type_traits>

namespace varnelo {

namespace {

std::unique_ptr<MpvLibrary> load()
{
#ifdef Q_OS_WIN
    // QLibrary ignores a version number on Windows, so it has to be part of the file name here.
    QLibrary library(QStringLiteral("libmpv-" VARNELO_MPV_SOVERSION));
#else
    QLibrary library(QStringLiteral("mpv"), QStringLiteral(VARNELO_MPV_SOVERSION));
#endif
    if (!library.load()) {
        logs::mpv(QStringLiteral("❌ The video engine could not be loaded: ") + library.errorString());
        return nullptr;
    }
    auto lib = std::make_unique<MpvLibrary>();
    bool complete = true;
    // The cast takes its type from the field, so the compiler cannot notice a name paired with the
    // wrong field. A missing function does not end the search: the log then names each one that is
    // absent.
    const auto resolve = [&](auto &function, const char *name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        if (!function) {
            logs::mpv(QStringLiteral("❌ The video engine lacks ") + QString::fromLatin1(name));
            complete = false;
        }
    };
    resolve(lib->create, "mpv_create");
    resolve(lib->initialize, "mpv_initialize");
    resolve(lib->terminateDestroy, "mpv_terminate_destroy");
    resolve(lib->setOptionString, "mpv_set_option_string");
    resolve(lib->requestLogMessages, "mpv_request_log_messages");
    resolve(lib->observeProperty, "mpv_observe_property");
    resolve(lib->setWakeupCallback, "mpv_set_wakeup_callback");
    resolve(lib->waitEvent, "mpv_wait_event");
    resolve(lib->commandAsync, "mpv_command_async");
    resolve(lib->commandNode, "mpv_command_node");
    resolve(lib->freeNodeContents, "mpv_free_node_contents");
    resolve(lib->setPropertyAsync, "mpv_set_property_async");
    resolve(lib->getPropertyString, "mpv_get_property_string");
    resolve(lib->free, "mpv_free");
    resolve(lib->errorString, "mpv_error_string");
    resolve(lib->renderContextCreate, "mpv_render_context_create");
    resolve(lib->renderContextSetUpdateCallback, "mpv_render_context_set_update_callback");
    resolve(lib->renderContextRender, "mpv_render_context_render");
    resolve(lib->renderContextFree, "mpv_render_context_free");
    // The library stays loaded: QLibrary does not unload it when this object goes.
    return complete ? std::move(lib) : nullptr;
}

} // namespace

const MpvLibrary *MpvLibrary::get()
{
    // Threads that arrive during the first load wait here for its result. A failure is kept too:
    // later calls return null without another try.
    static const std::unique_ptr<MpvLibrary> library = load();
    return library.get();
}

} // namespace varnelo
