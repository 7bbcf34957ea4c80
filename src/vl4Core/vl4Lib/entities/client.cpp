#include "entities/client.h"

Client::~Client() = default;

static const int clientMetaType = qRegisterMetaType<Client>();
static const int clientListMetaType = qRegisterMetaType<QList<Client>>();
