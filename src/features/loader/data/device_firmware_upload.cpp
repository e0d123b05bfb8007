/*
 * Plays the upload steps through a sender, one step per acknowledgement. start sends the first
 * step; each later `ok` passed to commandResult sends the next until nextIndex_ reaches
 * stepCount_, when the upload ends with the done callback. A non-`ok` result ends it with an error
 * log. nextIndex_ counts the steps already sent, so it also names the step whose answer is
 * awaited.
 */
#include "features/loader/data/device_firmware_upload.h"

#include "core/di/locator.h"
#include "features/loader/data/device_loader_repository.h"

namespace oskro {

DeviceFirmwareUpload::DeviceFirmwareUpload(std::vector<FirmwareUploadStepModel> steps, int stepCount, Log onLog,
                                           Progress onProgress, Done onDone, Sender sender)
    : steps_(std::move(steps)),
      stepCount_(stepCount),
      onLog_(std::move(onLog)),
      onProgress_(std::move(onProgress)),
      onDone_(std::move(onDone)),
      sender_(std::move(sender)) {
  // The default sender looks up the repository at each send, not at construction.
  if (!sender_) {
    sender_ = [](const QByteArray& bytes) { locator().get<DeviceLoaderRepository>()->sendPackageToDevice(bytes); };
  }
}

QString DeviceFirmwareUpload::resultName(cmd::CommandResult result) {
  return QString::fromStdString(cmd::CommandResult_Name(result));
}

void DeviceFirmwareUpload::start() {
  // A second start while running does nothing. Because nextIndex_ is never reset, a start after a
  // failure or stop resumes with the next unsent step.
  if (running_) return;
  running_ = true;
  sendStep();
}

void DeviceFirmwareUpload::sendStep() {
  if (nextIndex_ >= static_cast<int>(steps_.size())) return;
  const FirmwareUploadStepModel& step = steps_[static_cast<std::size_t>(nextIndex_)];
  if (onLog_) onLog_(QStringLiteral("Sending command %1/%2").arg(step.step).arg(stepCount_), false);
  sender_(step.command);
  ++nextIndex_;
  if (onProgress_) onProgress_(nextIndex_, stepCount_);
}

void DeviceFirmwareUpload::commandResult(cmd::CommandResult result) {
  if (!running_) return;
  if (result != cmd::ok) {
    running_ = false;
    // nextIndex_ was already incremented by sendStep, so it is the 1-based number of the refused
    // step: a refusal of the first step logs "Step 1 failed".
    if (onLog_) onLog_(QStringLiteral("Step %1 failed: %2").arg(nextIndex_).arg(resultName(result)), true);
    return;
  }
  // Completion is measured against stepCount_, not the vector's size. With stepCount_ 3, the third
  // `ok` arrives with nextIndex_ 3 and ends the upload.
  if (nextIndex_ < stepCount_) {
    sendStep();
    return;
  }
  running_ = false;
  if (onLog_) onLog_(QStringLiteral("Upload done"), false);
  if (onDone_) onDone_();
}

}  // namespace oskro
