#pragma once

class NetworkException;

// How a failed cloud request is to be taken, by the one rule the callers
// share (the outbox push, the sign-in, the token renewal):
// - Link: the cloud was not reached or could not answer now (no connection,
//   a time-out, a 5xx answer, 408 Request Timeout, 429 Too Many Requests, an
//   answer that cannot be read): the same request may succeed later;
// - Unauthorized: 401, the token (or the terminal) is not accepted;
// - Refused: any other 4xx answer: the cloud refuses this very request, and
//   sending it again unchanged will not change its mind.
class CloudFailure
{
public:
    enum Kind { Link, Unauthorized, Refused };

    static Kind of(const NetworkException& error);
};
