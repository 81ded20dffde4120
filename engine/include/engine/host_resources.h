#pragma once
// The host program's version resource. The host program exports
// `pellomar_version_resource` (dynamic symbol); the application looks it up in
// the running program to learn its version and package name.

extern "C" {
struct PellomarVersionResource {
    const char* companyName;
    const char* fileDescription;
    const char* fileVersion;
    const char* internalName;
    const char* originalFilename;
    const char* productName;
    const char* productVersion;
};
using PellomarVersionResourceFn = const PellomarVersionResource* (*)();
}

inline constexpr const char* kVersionResourceSymbol = "pellomar_version_resource";
