#pragma once
// Register commands given as JSON objects: {"command": name, arguments...}.
// Sums are currency units as decimal text or numbers ("12.34", 12.34: 1234
// kopecks, rounded half-up); quantities likewise in units (1.5: 1500000
// millionths); texts are UTF-8. The answer is a JSON object with "code",
// "message" and the command's "fields".

#include <string>
#include <string_view>

struct dapi_fr_context;

namespace oxdrv::dapi {

// Runs one command on the context's register; never throws.
std::string runCommand(dapi_fr_context& context, std::string_view request);

} // namespace oxdrv::dapi
