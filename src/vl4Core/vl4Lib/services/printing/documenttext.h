#pragma once

#include <QString>

class AppEnv;

namespace Printing {

// A text from the store, a configuration section or a device as it may go
// into a printed document: control characters (which an ESC/POS printer or
// a register would take as commands) become spaces. The markup forms of a
// document (its HTML picture) escape the text themselves.
QString plainText(const QString& text);

// The currency symbol a document appends to its amounts: the environment's
// (set by the cloud's common section) as plain text; empty without an
// environment.
QString documentCurrency(const AppEnv* env);

// An image of the configuration (base64, or a base64 data URL of an image)
// as the data URL a picture element takes; empty when the text is anything
// else (a link, a file name), so that nothing is fetched from elsewhere.
QByteArray imageDataUrl(const QString& configured);

} // namespace Printing
