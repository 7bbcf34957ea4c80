/*
 * Looks up a register family's entry by number and lets that entry make the parser or read the
 * document marks. The other functions go through familyEntryOf(), and an unknown number gives a
 * warning and an empty result.
 */
#include "services/kkt/answerparsers.h"

#include "devices/kkt/driverregistry.h"
#include "devices/makers/builtindrivers.h"
#include "services/kkt/kkttexts.h"
#include "utils/logmessage.h"

namespace Kkt {

std::optional<FamilyEntry> familyEntryOf(int family)
{
    // Comes before the lookup, so that callers need not have registered the built-in makers
    // themselves.
    registerBuiltInDrivers();
    return DriverRegistry::instance().family(family);
}

QString unknownFamilyText(int family)
{
    return KktTexts::tr(KktTexts::UnknownFamily).arg(family);
}

std::unique_ptr<IKktAnswereParser> answerParserOf(int family)
{
    const std::optional<FamilyEntry> entry = familyEntryOf(family);
    if (!entry) {
        VL_LOG_WARNING("[KKT] op=answer-parser family=", family, " unknown");
        return nullptr;
    }
    return entry->answerParser();
}

DocumentMarks documentMarksOf(int family, const QJsonObject& answer)
{
    const std::optional<FamilyEntry> entry = familyEntryOf(family);
    if (!entry) {
        VL_LOG_WARNING("[KKT] op=document-marks family=", family, " unknown");
        return {};
    }
    return entry->documentMarks(answer);
}

} // namespace Kkt
