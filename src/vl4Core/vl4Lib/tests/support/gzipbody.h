#pragma once

#include <QByteArray>

// The text as one gzip member, as the cloud and the peers send compressed
// bodies.
QByteArray gzipBody(const QByteArray& text);
