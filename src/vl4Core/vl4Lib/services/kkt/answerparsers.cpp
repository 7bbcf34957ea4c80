#include "services/kkt/answerparsers.h"

#include "devices/makers/kassatka/kassatkaanswereparser.h"
#include "devices/makers/mitsu/mitsuanswerparser.h"
#include "devices/makers/orbek/orbekanswereparser.h"
#include "devices/makers/rrelectro/rrelectroanswereparser.h"

namespace Kkt {

std::unique_ptr<IKktAnswereParser> answerParserOf(int family)
{
    switch (family) {
    case 0:
        return std::make_unique<OrbekAnswereParser>();
    case 1:
        return std::make_unique<KassatkaAnswereParser>();
    case 2:
        return std::make_unique<RRElectroAnswereParser>();
    default:
        return std::make_unique<Mitsu::AnswerParser>();
    }
}

qint64 documentNumberOf(int family, const QJsonObject& answer)
{
    if (answer.isEmpty())
        return -1;
    const int number = answerParserOf(family)->parse(answer).documentNumber;
    return number > 0 ? number : -1;
}

} // namespace Kkt
