#pragma once

namespace Kkt {

// A register family: how its registers are reached and what their answers
// look like. The numbers are the ones stored (the "family" of a fiscal
// task's context, IDevice::family()) and never change: the first maker's
// registers and the mock register 0, Kassatka 1, RR-Electro 2, Mitsu 3.
// What the program does differently per family is in each family's entry
// (FamilyEntry), which its maker registers with the driver registry.
enum class Family : int {
    Orbek = 0,
    Kassatka = 1,
    RRElectro = 2,
    Mitsu = 3,
};

// The stored number of the family.
constexpr int numberOf(Family family)
{
    return int(family);
}

} // namespace Kkt
