/*
 * Stores the environment pointer for derived pages without owning it.
 */
#include "pages/ipage.h"

IPage::IPage(AppEnv* env, QObject* parent) : QObject(parent), m_env(env) {}

IPage::~IPage() = default;
