#include "registrant/native_plugins.h"

#include "audio/audio_plugin.h"
#include "bluetooth_printing/bluetooth_printing_plugin.h"
#include "connectivity/connectivity_plugin.h"
#include "engine/engine.h"
#include "file_selector/file_selector_plugin.h"
#include "firebase_auth/firebase_auth_plugin.h"
#include "firebase_core/firebase_core_plugin.h"
#include "pdf_viewer/pdf_viewer_plugin.h"
#include "permissions/permissions_plugin.h"
#include "printing/printing_plugin.h"
#include "share/share_plugin.h"
#include "url_launcher/url_launcher_plugin.h"

void RegisterNativePlugins(engine::Engine* engine) {
    struct Entry {
        const char* name;
        void (*registerPlugin)(engine::PluginRegistrar*);
    };
    static constexpr Entry kPlugins[] = {
        {"audio", AudioPluginRegister},
        {"connectivity", ConnectivityPluginRegister},
        {"file_selector", FileSelectorPluginRegister},
        {"firebase_auth", FirebaseAuthPluginRegister},
        {"firebase_core", FirebaseCorePluginRegister},
        {"permissions", PermissionsPluginRegister},
        {"bluetooth_printing", BluetoothPrintingPluginRegister},
        {"printing", PrintingPluginRegister},
        {"share", SharePluginRegister},
        {"pdf_viewer", PdfViewerPluginRegister},
        {"url_launcher", UrlLauncherPluginRegister},
    };
    for (const Entry& entry : kPlugins) entry.registerPlugin(engine->registrarForPlugin(QString::fromLatin1(entry.name)));
}
