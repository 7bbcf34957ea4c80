#pragma once

#include "entities/nomenclature.h"

#include <QFuture>

// Reads one nomenclature; made by LogicService::nomenclature.
class NomenclatureLogic
{
public:
    explicit NomenclatureLogic(int id);

    // The nomenclature row; an invalid Nomenclature when none.
    QFuture<Nomenclature> nomenclature();

private:
    int m_id;
};
