#include "entities/user.h"

User::~User() = default;

static const int userMetaType = qRegisterMetaType<User>();
