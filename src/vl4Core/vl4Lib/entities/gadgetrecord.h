#pragma once

#include "entities/gadgetcodec.h"

#include <QString>

// Binds a synchronised record class to the generic code of its base
// (SyncEntityV2 or SyncEntityV3):
//
//     class Order : public GadgetRecord<Order, SyncEntityV2>
//     {
//         Q_GADGET
//         Q_PROPERTY(int id MEMBER id FINAL)                      // nullable: 0 is NULL
//         Q_PROPERTY(bool is_paid MEMBER is_paid STORED false FINAL) // never NULL
//     public:
//         inline static const QString staticTableName = QStringLiteral("order");
//         int id = 0;
//         bool is_paid = false;
//     };
//
// A property named "uuid", "created_at" or "updated_at" is declared on the
// inherited base member (MEMBER uuid), so record and base share one field.
template <class Derived, class Base>
class GadgetRecord : public Base
{
public:
    QString tableName() const override { return Derived::staticTableName; }

    // The layout of the record class, built once from its meta-object.
    static const GadgetCodec& recordCodec()
    {
        static const GadgetCodec codec(Derived::staticMetaObject, true);
        return codec;
    }

protected:
    const GadgetCodec& codec() const override { return recordCodec(); }
    const void* gadget() const override { return static_cast<const Derived*>(this); }
};
