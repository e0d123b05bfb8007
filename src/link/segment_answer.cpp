/*
 * Matches an answer to a segment request by its response case and, where the answer carries one,
 * by its segment number.
 */
#include "link/segment_answer.h"

namespace oskro {

namespace {

template <typename Answer>
bool segmentFits(const Answer& answer, std::uint32_t segment) {
  // An answer without the segment field matches any request. One naming segment 3 fails a request
  // for segment 2.
  return !answer.has_segment() || answer.segment() == segment;
}

}  // namespace

bool isSegmentAnswer(const cmd::Response& response, ResponseResp expectedCase,
                     std::uint32_t segment) {
  if (whichResp(response) != expectedCase) return false;
  switch (expectedCase) {
    case ResponseResp::readConfiguration:
      return segmentFits(response.readconfiguration(), segment);
    case ResponseResp::writeConfiguration:
      return segmentFits(response.writeconfiguration(), segment);
    case ResponseResp::eraseConfiguration:
      return segmentFits(response.eraseconfiguration(), segment);
    // Other cases carry no segment and never match.
    default:
      return false;
  }
}

}  // namespace oskro
