#pragma once

#include <QByteArray>

// Inflates the first member of a gzip stream. Any failure (too short, not
// gzip, corrupt, truncated) gives an empty array; never throws.
QByteArray gunzip(const QByteArray& compressed);
