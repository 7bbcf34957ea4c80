/*
 * Keeps one process-wide renderer pointer, read and replaced atomically; it is null until set and
 * not deleted here.
 */
#include "devices/printing/ibarcoderenderer.h"

#include <atomic>

namespace Printing {

namespace {
std::atomic<IBarcodeRenderer*> g_renderer{nullptr};
}

IBarcodeRenderer* barcodeRenderer()
{
    return g_renderer.load();
}

void setBarcodeRenderer(IBarcodeRenderer* renderer)
{
    g_renderer.store(renderer);
}

} // namespace Printing
