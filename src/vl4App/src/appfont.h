#pragma once

#include <QString>

// The interface font: the bundled font files (":/fonts/Onest/*.ttf", one per
// weight: Onest.ttf the Regular, Onest-Medium.ttf, Onest-SemiBold.ttf and
// Onest-Bold.ttf) are registered as one family and made the application's
// default font, so that every text of the screens, plain Text items included,
// is drawn in that family, each weight from its own file.
namespace AppFont {

// Returns the family now in use (the platform's default when the file is
// missing or cannot be read).
QString apply();

} // namespace AppFont
