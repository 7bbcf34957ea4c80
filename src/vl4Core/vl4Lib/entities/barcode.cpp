#include "entities/barcode.h"

Barcode::~Barcode() = default;

static const int barcodeMetaType = qRegisterMetaType<Barcode>();
