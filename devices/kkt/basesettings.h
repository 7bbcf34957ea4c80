#pragma once

#include "devices/kkt/idevice.h"
#include "devices/makers/kassatka/kassatkasettingstree.h"
#include "devices/makers/mitsu/mitsusettingstree.h"
#include "devices/makers/orbek/orbeksettingstree.h"
#include "devices/makers/rrelectro/rrelectrosettingstree.h"
#include "devices/shared/vlrecursivesettingsmodel.h"

#include <QHash>
#include <QJsonObject>
#include <QList>

namespace Kkt {


// The model behind the register settings screen: the fields every register
// has and an item "type" whose options carry the four family trees. It offers
// no Bluetooth link, and so runs no Bluetooth discovery: no family's driver
// opens one on this platform. It checks the entries against the registers
// already configured and turns the tree into the flat settings object of a
// register. GUI thread only; one instance serves every add and edit.
//
// The derived model of the fiscal register service fills the legal-entity and
// user choices and provides the two loads; loadNew() and loadDevice() hold
// what both loads do around those choices.
class BaseSettings : public KktPrintingShared::VLRecursiveSettingsModel
{
    Q_OBJECT
public:
    explicit BaseSettings(QObject* parent = nullptr);
    ~BaseSettings() override;

    // The longest register name a save takes, in characters: it is shown
    // whole on the register card, in the task list and on receipts' screens.
    static constexpr int MaxNameLength = 64;

    virtual void fillLegalEntityOptions() = 0;
    virtual void fillFiscalUserOptions() = 0;

    // Replaces the options of a "com_port" item with the serial port names.
    void fillComPortOptions();

public slots:
    // Checks the tree against the configured registers (the edited one
    // included); sets the error texts of every failing item.
    bool validate(QList<Kkt::IDevice*> devices);
    // The register's settings object: key -> stored value of the chosen path.
    QJsonObject toJson();
    virtual void load(const Kkt::IDevice* device) = 0;
    virtual void load() = 0;

protected:
    // Prepares the tree for a new register: defaults of every family and of
    // the common items, the choices.
    void loadNew();
    // Prepares the tree for editing a stored register.
    void loadDevice(const Kkt::IDevice* device);

    OrbekSettingsTree& orbekTree() { return m_orbek; }
    KassatkaSettingsTree& kassatkaTree() { return m_kassatka; }
    RRElectroSettingsTree& rrElectroTree() { return m_rrElectro; }
    MitsuSettingsTree& mitsuTree() { return m_mitsu; }
private:
    // What a new register starts with, made when it is applied: a new
    // register is named in the language in use then, which may not be the
    // one the trees were built in. A choice is given by what it stores, and
    // named by the tree's own option.
    QHash<QString, QVariant> commonDefaults() const;

    OrbekSettingsTree m_orbek;
    KassatkaSettingsTree m_kassatka;
    RRElectroSettingsTree m_rrElectro;
    MitsuSettingsTree m_mitsu;
};

} // namespace Kkt
