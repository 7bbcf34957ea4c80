#include "api/cloudfailure.h"

#include "exceptions/vlapiexception.h"

#include <QNetworkReply>

CloudFailure::Kind CloudFailure::of(const NetworkException& error)
{
    // The HTTP status, where the answer carried one, decides.
    const auto* answer = dynamic_cast<const VLAPIException*>(&error);
    const int status = answer ? answer->httpStatus() : 0;
    if (status == 401)
        return Unauthorized;
    if (status == 408 || status == 429)
        return Link;
    if (status >= 400 && status < 500)
        return Refused;
    if (status >= 500)
        return Link;

    // Otherwise the network layer's code: the content errors are its names
    // for 4xx answers.
    switch (error.error()) {
    case QNetworkReply::AuthenticationRequiredError:
        return Unauthorized;
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return answer ? Refused : Link;
    default:
        return Link;
    }
}
