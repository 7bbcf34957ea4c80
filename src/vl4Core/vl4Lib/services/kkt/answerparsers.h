#pragma once

#include "devices/kkt/documentmarks.h"
#include "devices/kkt/familyentry.h"
#include "devices/kkt/ikktanswereparser.h"

#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace Kkt {

// The entry of the register family with the stored number, as its maker
// registered it (the built-in makers' entries are registered on the first
// call); none for a number no maker registered.
std::optional<FamilyEntry> familyEntryOf(int family);

// The text of a family number no maker registered.
QString unknownFamilyText(int family);

// The parser of a register family's answer to a receipt, by the family's
// entry; null for a family no maker registered (its answer is not read as
// any other family's).
std::unique_ptr<IKktAnswereParser> answerParserOf(int family);

// The document an answer of the family names and whether it carries its
// sign, by the family's entry; nothing named and no sign for a family no
// maker registered.
DocumentMarks documentMarksOf(int family, const QJsonObject& answer);

} // namespace Kkt
