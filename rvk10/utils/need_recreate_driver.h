#pragma once

#include <exception>

namespace Rvk10::Utils {

// Asks for the driver to be set up again for another device model: device initialisation
// throws it when it was called for automatic model detection and has identified the model.
class NeedRecreateDriver : public std::exception {
public:
    explicit NeedRecreateDriver(int model) : m_model(model) {}
    const char *what() const noexcept override { return "Need recreate driver"; }
    int model() const { return m_model; }

private:
    int m_model;
};

}
