#pragma once

#include <QString>

// The interface font: the bundled font file (":/fonts/Onest/Onest.ttf") is
// registered and made the application's default font, so that every text of
// the screens, plain Text items included, is drawn in one family.
namespace AppFont {

// Returns the family now in use (the platform's default when the file is
// missing or cannot be read).
QString apply();

} // namespace AppFont
