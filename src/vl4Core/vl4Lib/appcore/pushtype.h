#pragma once

#include <QMetaType>
#include <QObject>

namespace PushTypeNs {
Q_NAMESPACE
// Kinds of the short notices services send through IService::push.
enum PushType {
    Success = 0,        // a completed operation
    Error = 1,          // a failed register or printer operation
    Progress = 2,       // progress of a mass operation
    BackgroundError = 3 // a failure of background work (cloud sync, log upload)
};
Q_ENUM_NS(PushType)
} // namespace PushTypeNs

using PushType = PushTypeNs::PushType;
