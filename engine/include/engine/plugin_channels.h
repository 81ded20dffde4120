#pragma once
// Names of the message channels the native plugins serve and the application
// calls. This header is the whole contract between the two sides: arguments
// are QVariantMaps with the keys listed, answers are ChannelResults.

namespace engine::channels {

// play {asset: "quenbys_dhwani/welcome.wav"} -> success(true) once playback
// has started; error("not_found") when the asset file is missing.
inline constexpr const char* kAudio = "pellomar/audio";

// check {} -> success(QStringList of "wifi", "ethernet", "mobile", "other",
// "none"). Events on kConnectivityChanges carry the same list.
inline constexpr const char* kConnectivity = "pellomar/connectivity";
inline constexpr const char* kConnectivityChanges = "pellomar/connectivity/changes";

// openFile {title, filters: QStringList of "Images (*.png *.jpg)"}
//   -> success(path) or success(null QVariant) when cancelled.
inline constexpr const char* kFileSelector = "pellomar/file_selector";

// Registered, unused by the application: every method answers error("unavailable").
inline constexpr const char* kFirebaseAuth = "pellomar/firebase_auth";

// initializeApp {apiKey, appId, messagingSenderId, projectId, authDomain,
//   storageBucket, measurementId} -> success({name: "[DEFAULT]"}) or
//   error("invalid-options" | "not-configured", text).
inline constexpr const char* kFirebaseCore = "pellomar/firebase_core";

// request {permission} / status {permission} -> success("granted").
inline constexpr const char* kPermissions = "pellomar/permissions";

// Registered, unused by the application: every method answers error("unsupported").
inline constexpr const char* kBluetoothPrinting = "pellomar/bluetooth_printing";

// layoutPdf {bytes: QByteArray, name} -> success(true) when printed,
//   success(false) when the dialog was cancelled; error(code, text) otherwise.
inline constexpr const char* kPrinting = "pellomar/printing";

// shareFiles {paths: QStringList, text, subject} / shareText {text, subject}
//   -> success("shared") or success("dismissed").
inline constexpr const char* kShare = "pellomar/share";

// open {path} -> success({pageCount}); renderPage {path, page, width}
//   -> success(QImage); search {path, text} -> success(QVariantList of
//   {page, x, y, width, height}) in page points.
inline constexpr const char* kPdfViewer = "pellomar/pdf_viewer";

// canLaunch {url} -> success(bool); launch {url} -> success(bool).
inline constexpr const char* kUrlLauncher = "pellomar/url_launcher";

}  // namespace engine::channels
