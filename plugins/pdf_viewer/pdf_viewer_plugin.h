#pragma once

namespace engine { class PluginRegistrar; }

// Opens, renders and searches PDF files with QtPdf. Pages are counted from 0;
// search hits are rectangles in page points, top-left origin.
void PdfViewerPluginRegister(engine::PluginRegistrar* registrar);
