#pragma once

namespace engine { class PluginRegistrar; }

// Lets the user pick one file with the desktop's open-file dialog
// (QFileDialog); cancelling answers null.
void FileSelectorPluginRegister(engine::PluginRegistrar* registrar);
