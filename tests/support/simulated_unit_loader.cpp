// The simulated unit's firmware loader side: the switch to the bootloader, the bootloader's
// answers to upload steps, and the restart into the application with the installed version.

#include <QPointer>
#include <QTimer>

#include "core/base/timing.h"
#include "support/simulated_unit.h"

namespace oskro::test {

cmd::FirmwareId SimulatedUnit::firmwareId(std::uint32_t major, std::uint32_t minor, std::uint32_t build) {
  cmd::FirmwareId id;
  id.set_majorversion(major);
  id.set_minorversion(minor);
  id.set_buildversion(build);
  return id;
}

void SimulatedUnit::setFirmwareVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t build) {
  firmware_ = firmwareId(major, minor, build);
}

cmd::Command SimulatedUnit::firmwareStep(int index, std::optional<cmd::FirmwareId> version) {
  // The data: the index as four bytes, then the serialized version when one is carried.
  std::string data(4, '\0');
  for (int i = 0; i < 4; ++i) data[std::size_t(i)] = char((index >> (8 * i)) & 0xFF);
  if (version) data += version->SerializeAsString();
  cmd::Command command;
  command.mutable_command()->set_data(data);
  return command;
}

bool SimulatedUnit::isUploadStep(const cmd::Command& command) {
  switch (command.req_case()) {
    case cmd::Command::kPing:
    case cmd::Command::kGetFirmwareId:
    case cmd::Command::kReset:
    case cmd::Command::kResetToBootloader:
    case cmd::Command::REQ_NOT_SET:
      return false;
    default:
      return true;
  }
}

void SimulatedUnit::rebootAs(UsbIdentity identity, std::chrono::milliseconds downtime) {
  reboot(downtime);  // closes the line first: the new framing starts with the new line
  identity_ = identity;
  useCobs_ = frames::usesCobsFraming(identity.vendorId, identity.productId);
  extractor_ = frames::FrameExtractor(useCobs_);
  bootloader_ = identity.productId == kBootloaderIdentity.productId;
  if (bootloader_) {
    stepsReceived_ = 0;
    stepsAcknowledged_ = 0;
    staged_.reset();
  }
}

std::optional<cmd::Response> SimulatedUnit::answerLoader(const cmd::Command& command) {
  cmd::Response r;
  switch (command.req_case()) {
    case cmd::Command::kPing:
      r.mutable_pong()->set_seqno(command.ping().seqno());
      return r;
    case cmd::Command::kGetFirmwareId:
      // The bootloader has no application version to tell.
      *r.mutable_firmwareid() = bootloader_ ? cmd::FirmwareId() : firmware_;
      return r;
    case cmd::Command::kResetToBootloader:
      if (bootloader_) return std::nullopt;
      QTimer::singleShot(0, this, [this] { rebootAs(kBootloaderIdentity, switchDowntime_); });
      return std::nullopt;
    case cmd::Command::kReset:
      if (!bootloader_) return std::nullopt;  // the application's own reset handling
      QTimer::singleShot(0, this, [this] {
        if (staged_) firmware_ = *staged_;
        staged_.reset();
        rebootAs(applicationIdentity_, switchDowntime_);
      });
      return std::nullopt;
    default:
      break;
  }
  if (!bootloader_ || !isUploadStep(command)) return std::nullopt;
  if (command.has_command()) {
    ++stepsAcknowledged_;
    const std::string& data = command.command().data();
    if (data.size() > 4) {
      cmd::FirmwareId version;
      if (version.ParseFromString(data.substr(4))) staged_ = version;
    }
  }
  r.set_result(cmd::ok);
  return r;
}

}  // namespace oskro::test
