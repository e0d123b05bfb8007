#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

#include "core/base/command_messages.h"

namespace oskro {

// One step of a firmware upload: a serialized Command for the unit, as the server made it.
struct FirmwareUploadStepModel {
  int step = 0;
  QByteArray command;
  bool checkpoint = false;  // carried, not used
  bool operator==(const FirmwareUploadStepModel&) const = default;
};

// Plays the server's upload steps to the unit one at a time: each step after the unit's `ok` to
// the previous one. Any `result` answer acknowledges the step in flight. A refusal ends the
// sequence ("Step N failed: code"); the `ok` of step `stepCount` ends it with "Upload done".
class DeviceFirmwareUpload {
 public:
  using Progress = std::function<void(int sent, int total)>;
  using Log = std::function<void(const QString& message, bool isError)>;
  using Done = std::function<void()>;
  // Writes one step's bytes to the unit; by default the registered DeviceLoaderRepository.
  using Sender = std::function<void(const QByteArray& bytes)>;

  DeviceFirmwareUpload(std::vector<FirmwareUploadStepModel> steps, int stepCount, Log onLog,
                       Progress onProgress = nullptr, Done onDone = nullptr, Sender sender = nullptr);

  const std::vector<FirmwareUploadStepModel>& steps() const { return steps_; }
  int stepCount() const { return stepCount_; }
  int nextIndex() const { return nextIndex_; }
  bool running() const { return running_; }

  void start();
  void commandResult(cmd::CommandResult result);
  // Ends the sequence without a word: it no longer counts as running and ignores answers.
  void stop() { running_ = false; }

  // The name of an acknowledgement code as the unit's message set spells it ("flashWriteError").
  static QString resultName(cmd::CommandResult result);

 private:
  void sendStep();

  std::vector<FirmwareUploadStepModel> steps_;
  int stepCount_;
  Log onLog_;
  Progress onProgress_;
  Done onDone_;
  Sender sender_;
  int nextIndex_ = 0;
  bool running_ = false;
};

}  // namespace oskro
