// A firmware server's request as it arrives in one frame, then played through the upload
// sequencer as the loader plays it: parsing never fails loudly, an accepted upload (steps
// present and as many as announced) sends each step's bytes unchanged and in order, never more
// steps than announced, and ends either done after the last step or failed at the first refusal.
// The acknowledgements the unit gives come from the input too.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <google/protobuf/stubs/logging.h>

#include "core/utils/proto_encoding.h"
#include "features/loader/data/device_firmware_upload.h"
#include "firmware_server.pb.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  google::protobuf::SetLogHandler(nullptr);  // invalid UTF-8 in strings is only logged
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte scripts the unit's answers: bit k set refuses step k (k < 8).
  const std::uint8_t refusals = data[0];
  oskro::firmware_server::SoftwareServerRequest request;
  if (!oskro::proto::parse(request, QByteArrayView(reinterpret_cast<const char*>(data) + 1,
                                                   static_cast<qsizetype>(size - 1))))
    return 0;
  if (!request.has_firmwareupload()) return 0;

  std::vector<oskro::FirmwareUploadStepModel> steps;
  for (const auto& step : request.firmwareupload().uploadstep())
    steps.push_back({step.step(), QByteArray::fromStdString(step.command()), step.checkpoint()});
  const int announced = request.firmwareupload().stepcount();
  if (steps.empty() || static_cast<int>(steps.size()) != announced) return 0;  // refused before sending

  std::vector<QByteArray> sent;
  bool failed = false;
  bool done = false;
  oskro::DeviceFirmwareUpload upload(
      steps, announced, [&](const QString& text, bool isError) {
        check(!text.isEmpty());
        if (isError) failed = true;
      },
      nullptr, [&] { done = true; }, [&](const QByteArray& bytes) { sent.push_back(bytes); });
  upload.start();
  for (int k = 0; upload.running() && k <= announced; ++k)
    upload.commandResult(k < 8 && (refusals >> k) & 1 ? oskro::cmd::flashWriteError : oskro::cmd::ok);

  check(!upload.running());
  check(done != failed);
  check(sent.size() <= steps.size());
  if (done) check(sent.size() == steps.size());
  for (std::size_t i = 0; i < sent.size(); ++i) check(sent[i] == steps[i].command);
  return 0;
}
