/*
 * Builds the recipe page around its model; showing and hiding do nothing.
 */
#include "pages/recipepage/recipepage.h"

RecipePage::RecipePage(AppEnv* env, QObject* parent) : IPage(env, parent), m_model(env) {}

RecipePage::~RecipePage() = default;

void RecipePage::enabled() {}

void RecipePage::disabled() {}
