/*
 * Creates a shared converter, makes it the mock register's default and returns it.
 */
#include "firstmakertaskjson.h"

#include "devices/makers/mock/mockkktdevice.h"

std::shared_ptr<FirstMakerTaskJson> FirstMakerTaskJson::install()
{
    auto converter = std::make_shared<FirstMakerTaskJson>();
    Mock::KktDevice::setDefaultConverter(converter);
    return converter;
}
