#pragma once

#include "devices/kkt/documentmarks.h"
#include "devices/kkt/family.h"
#include "devices/kkt/ikktanswereparser.h"

#include <QJsonObject>

#include <memory>

namespace Kkt {

// The vocabulary of the task bodies a family's registers take unchanged (a
// mass operation's tasks, a task repeated from the journal).
enum class TaskBodies {
    None,        // the family takes no such bodies
    JsonTasks,   // the first maker's JSON tasks (kkt-task-bodies.tsv)
    XmlCommands, // Mitsu text commands: {"xml": ...} or {"batch": [...]};
                 // the journal records a sequence of them as one text
};

// What the fiscal register service does differently for one register
// family, filled in by the family's maker and registered with the driver
// registry (DriverRegistry::addFamily). An entry is whole when every field is
// set: the service never falls back on another family's reading.
struct FamilyEntry
{
    Family family = Family::Orbek;
    // The family's name in logs and texts.
    const char* name = nullptr;
    // The driver type of its "kkt" rows ("orbek", "kassatka", ...).
    const char* type = nullptr;
    TaskBodies taskBodies = TaskBodies::None;
    // The parser of the family's answer to a sale.
    std::unique_ptr<IKktAnswereParser> (*answerParser)() = nullptr;
    // The document an answer of the family names, and whether it carries
    // the fiscal sign (an empty answer names none).
    DocumentMarks (*documentMarks)(const QJsonObject& answer) = nullptr;

    bool isWhole() const { return name && *name && type && *type && answerParser && documentMarks; }

    // The entry of a family whose answers Parser reads (its parse, and its
    // static marksOf for the document an answer names).
    template <class Parser>
    static FamilyEntry of(Family family, const char* name, const char* type, TaskBodies taskBodies)
    {
        return {family, name, type, taskBodies,
                []() -> std::unique_ptr<IKktAnswereParser> { return std::make_unique<Parser>(); }, &Parser::marksOf};
    }
};

} // namespace Kkt
