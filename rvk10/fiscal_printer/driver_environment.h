#pragma once

#include <string>

namespace Rvk10::FiscalPrinter {

// The environment switches of the driver.
class DriverEnvironment {
public:
    // KMV10_AO_CONFIG read as an integer (0 when unset or not a number): bit 0 stops the usage
    // statistics, bit 1 keeps the assistant link idle.
    static int aoConfig();
    // RVK10_STAT_HOST: the host of the usage statistics service. The statistics are sent only
    // when it is set; there is no built-in host.
    static std::string statisticsHost();
    // RVK10_ASSISTANT_PORT: the port of the local assistant service on 127.0.0.1. The link to
    // it runs only when this holds a port number (1 to 65535); 0 otherwise.
    static int assistantPort();
    // RVK10_STAT_KEY: the service's X25519 public key, 64 hexadecimal digits, which seals the
    // usage record. Without it nothing is sent; there is no built-in key.
    static std::string statisticsKey();
};

}
