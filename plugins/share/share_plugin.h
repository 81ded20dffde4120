#pragma once
#include <functional>

class QDialog;
namespace engine { class PluginRegistrar; }

// The desktop has no share sheet: a small dialog of our own shows what is
// shared and offers "Copy text", "Open folder", "E-mail" (mailto:) and "Close".
void SharePluginRegister(engine::PluginRegistrar* registrar);

namespace plugins {
// Replaces running the share dialog (exec): the runner may press its buttons
// and must return once done. An empty runner restores exec.
void setShareDialogRunnerForTesting(std::function<void(QDialog&)> runner);
}  // namespace plugins
