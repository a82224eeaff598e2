#pragma once
// The file a "file:" address names on the device, decided in one place for every reader (songs,
// covers, the transfer thread), so one address never means two files:
//   file:///data/x, file://localhost/data/x, file:/data/x   /data/x
//   file://songs/x.ogg, file:songs/x.ogg                     songs/x.ogg (the game writes
//                                                             "file://" before any path it has)
//   /data/x, songs/x.ogg, https://...                        unchanged
// Nothing is decoded: the game's addresses hold paths as they are.
#include <string>
#include <string_view>

namespace platform {

std::string FileAddressPath(std::string_view address);

} // namespace platform
