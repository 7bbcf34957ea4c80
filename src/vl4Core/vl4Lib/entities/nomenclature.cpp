/*
 * Defines the Nomenclature destructor and registers the type during static initialization.
 */
#include "entities/nomenclature.h"

Nomenclature::~Nomenclature() = default;

static const int nomenclatureMetaType = qRegisterMetaType<Nomenclature>();
