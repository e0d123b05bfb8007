#pragma once

#include <cstdint>

#include "core/base/command_messages.h"

namespace oskro {

// Answer predicate of a segment request (read, write or erase configuration): the answer must
// hold the expected case, and when it names a segment, the segment requested. An answer without
// a segment still matches, since the unit is not known to fill it in.
bool isSegmentAnswer(const cmd::Response& response, ResponseResp expectedCase,
                     std::uint32_t segment);

}  // namespace oskro
