/*
 * Walks a table of plugin names and register functions and calls each function with the registrar
 * the engine gives for that name. A build macro decides what stands behind audio, printing and the
 * PDF viewer: small functions that defer to RegisterOnFirstCall, or the plugins' own register
 * functions, linked in. Both branches define the same three names with the same signature, so the
 * table reads alike in either build.
 */
#include "registrant/native_plugins.h"

#include "bluetooth_printing/bluetooth_printing_plugin.h"
#include "engine/engine.h"
#include "file_selector/file_selector_plugin.h"
#include "firebase_auth/firebase_auth_plugin.h"
#include "firebase_core/firebase_core_plugin.h"
#include "permissions/permissions_plugin.h"
#include "share/share_plugin.h"
#include "url_launcher/url_launcher_plugin.h"
#include "connectivity/connectivity_plugin.h"

#ifdef PELLOMAR_PLUGINS_ON_FIRST_CALL
#include "engine/plugin_channels.h"
#include "registrant/on_first_call.h"
#else
#include "audio/audio_plugin.h"
#include "pdf_viewer/pdf_viewer_plugin.h"
#include "printing/printing_plugin.h"
#endif

namespace {
#ifdef PELLOMAR_PLUGINS_ON_FIRST_CALL
// The program's build: multimedia, PDF and printing come from their modules
// on first use, not at start.
void audio(engine::PluginRegistrar* r) { RegisterOnFirstCall(r, engine::channels::kAudio); }
void printing(engine::PluginRegistrar* r) { RegisterOnFirstCall(r, engine::channels::kPrinting); }
void pdfViewer(engine::PluginRegistrar* r) { RegisterOnFirstCall(r, engine::channels::kPdfViewer); }
#else
// Function pointers named like the functions of the other branch, and constexpr because the
// constexpr table below takes their values.
constexpr auto audio = AudioPluginRegister;
constexpr auto printing = PrintingPluginRegister;
constexpr auto pdfViewer = PdfViewerPluginRegister;
#endif
}  // namespace

void RegisterNativePlugins(engine::Engine* engine) {
    struct Entry {
        // RegisterOnFirstCall builds the module's file name from the registrar's plugin name, so
        // renaming an entry can also change which file is looked for.
        const char* name;
        void (*registerPlugin)(engine::PluginRegistrar*);
    };
    static constexpr Entry kPlugins[] = {
        {"audio", audio},
        {"connectivity", ConnectivityPluginRegister},
        {"file_selector", FileSelectorPluginRegister},
        {"firebase_auth", FirebaseAuthPluginRegister},
        {"firebase_core", FirebaseCorePluginRegister},
        {"permissions", PermissionsPluginRegister},
        {"bluetooth_printing", BluetoothPrintingPluginRegister},
        {"printing", printing},
        {"share", SharePluginRegister},
        {"pdf_viewer", pdfViewer},
        {"url_launcher", UrlLauncherPluginRegister},
    };
    for (const Entry& entry : kPlugins) entry.registerPlugin(engine->registrarForPlugin(QString::fromLatin1(entry.name)));
}
