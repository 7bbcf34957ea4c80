#pragma once

#include <QString>

// The verdict of a business rule: allowed, or refused with the text the user
// sees.
struct BusinessAccessResult
{
    // The refusal text; empty when the action is allowed.
    QString message;
    bool allowed = false;

    static BusinessAccessResult allow() { return {QString(), true}; }
    static BusinessAccessResult refuse(const QString& text) { return {text, false}; }
};
