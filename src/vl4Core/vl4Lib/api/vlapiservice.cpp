#include "api/vlapiservice.h"

#include "api/vlapi.h"

VLApiService::VLApiService(AppEnv* env, VLAPI* api, QObject* parent) : IPointService(parent), m_env(env), m_api(api) {}
VLApiService::~VLApiService() = default;
QFuture<QJsonObject> VLApiService::requestToken(const QString&) { return {}; }
QFuture<QJsonObject> VLApiService::requestRegistration(const QString&) { return {}; }
QFuture<QJsonObject> VLApiService::requestSyncOff() { return {}; }
QFuture<QJsonObject> VLApiService::uploadDb() { return {}; }
QFuture<QJsonObject> VLApiService::requestPing() { return {}; }
bool VLApiService::isLogged() const { return m_logged; }
void VLApiService::setUseHttps(bool) {}
QString VLApiService::domainPart(const QString& domain) { return domain.section(QLatin1Char('/'), 0, 0); }
void VLApiService::checkOnline() {}
void VLApiService::increaseApiError() {}
void VLApiService::run() {}
void VLApiService::stop() { m_logged = false; }
void VLApiService::sendDb(QJSValue) {}
void VLApiService::pingCluster(QJSValue) {}
