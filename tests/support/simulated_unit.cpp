/*
 * Simulates the control unit on the master end of a pseudo-terminal. onReadable reads the
 * application's bytes, and the frame extractor turns them into payloads. Each parsed Command is
 * recorded and passed to handleCommand, which consults the misbehaviour rule, builds a Response
 * with answerFor or refusalFor, and sends it at once or after a scaled delay. Outgoing frames
 * queue in outgoing_ and drain through writeOut and the write notifier. reboot tears the line down
 * and reopens a fresh one after its downtime, keeping the segments but dropping logger, capture,
 * calibration and queue state.
 */
#include "support/simulated_unit.h"

#include <QPointer>
#include <algorithm>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <unistd.h>

#include "core/base/timing.h"
#include "core/serial/lib_serial_port.h"
#include "core/utils/crc32.h"
#include "config.pb.h"
#include "support/pseudo_terminal.h"
#include "support/simulated_transmission_module.h"

namespace oskro::test {

// Only these segment numbers exist; reads, writes and erases of any other number answer
// notSupported.
const std::vector<std::uint32_t> SimulatedUnit::kSegments = {0, 3, 4, 5, 6, 7};

// useCobs_ is declared before extractor_, so it is already set when the extractor is built from
// it.
SimulatedUnit::SimulatedUnit(UsbIdentity identity, QObject* parent)
    : QObject(parent),
      identity_(identity),
      useCobs_(frames::usesCobsFraming(identity.vendorId, identity.productId)),
      extractor_(useCobs_),
      applicationIdentity_(identity) {
  // A unit made with the length-framed identity runs its application (the framing tests speak
  // every command with it); it enters its bootloader only by rebooting into it.
  firmware_ = firmwareId(0x0102, 0x0300);
  // Every segment starts present but empty, so a first read answers ok with no data.
  for (auto number : kSegments) segments_[number] = QByteArray();
  openLine();
}

// Runs at construction and again when a reboot's downtime ends, each time with fresh descriptors
// and notifiers. The write notifier starts disabled; onWritable enables it only while queued
// output remains.
void SimulatedUnit::openLine() {
  const PseudoTerminal line = openPseudoTerminal();
  masterFd_ = line.master;
  slaveFd_ = line.held;
  portName_ = line.name;
  readNotifier_ = std::make_unique<QSocketNotifier>(masterFd_, QSocketNotifier::Read);
  connect(readNotifier_.get(), &QSocketNotifier::activated, this, &SimulatedUnit::onReadable);
  writeNotifier_ = std::make_unique<QSocketNotifier>(masterFd_, QSocketNotifier::Write);
  writeNotifier_->setEnabled(false);
  connect(writeNotifier_.get(), &QSocketNotifier::activated, this, &SimulatedUnit::onWritable);
}

SimulatedUnit::~SimulatedUnit() {
  // hangUp closes only the master side, so the held application-side descriptor is closed here.
  hangUp();
  if (slaveFd_ >= 0) ::close(slaveFd_);
}

std::shared_ptr<LibSerialPort> SimulatedUnit::makePort() const {
  return LibSerialPort::byName(portName_);
}

QByteArray SimulatedUnit::segment(std::uint32_t number) const {
  auto it = segments_.find(number);
  return it == segments_.end() ? QByteArray() : it->second;
}

void SimulatedUnit::setSegment(std::uint32_t number, QByteArray content) {
  segments_[number] = std::move(content);
  // Segment 0 holds the configuration the map tuner works from, so its maps are rebuilt.
  if (number == 0) reloadTunerMaps();
}

void SimulatedUnit::refuseErases(int count, cmd::CommandResult result) {
  eraseRefusals_ = count;
  eraseRefusal_ = result;
}

void SimulatedUnit::refuseWrites(int count, cmd::CommandResult result) {
  refusals_ = count;
  refusal_ = result;
}

void SimulatedUnit::setAnswerDelay(std::chrono::milliseconds delay) { delay_ = delay; }
void SimulatedUnit::setSilent(bool silent) { silent_ = silent; }
void SimulatedUnit::setAnswerSegment(std::optional<std::uint32_t> segment) { answerSegment_ = segment; }
void SimulatedUnit::setOmitSegment(bool omit) { omitSegment_ = omit; }
void SimulatedUnit::setFallback(
    std::function<std::optional<cmd::Response>(const cmd::Command&)> fallback) {
  fallback_ = std::move(fallback);
}

void SimulatedUnit::setReading(bool reading) {
  // With reading disabled, bytes stay in the pseudo-terminal and the application's writes
  // eventually back up.
  if (readNotifier_) readNotifier_->setEnabled(reading);
}

// The limit is absolute: with 10 bytes received, hangUpAfterReceiving(5) closes the line once byte
// 15 has arrived.
void SimulatedUnit::hangUpAfterReceiving(qsizetype bytes) { hangUpAt_ = received_.size() + bytes; }

void SimulatedUnit::hangUp() {
  // Returns at once when the line is already hung up, so hungUp is emitted once per line. The
  // notifiers are destroyed before the descriptor is closed.
  if (masterFd_ < 0) return;
  readNotifier_.reset();
  writeNotifier_.reset();
  ::close(masterFd_);
  masterFd_ = -1;
  emit hungUp();
}

void SimulatedUnit::reboot(std::chrono::milliseconds downtime) {
  // Only the first of overlapping reboot calls tears the line down; later calls just restart the
  // timer below.
  if (!rebooting_) {
    rebooting_ = true;
    ++reboots_;
    const QString vanished = portName_;
    // hangUp and portVanished emit signals whose receivers may delete the unit, hence the check
    // after each.
    QPointer<SimulatedUnit> self(this);
    hangUp();
    if (!self) return;
    // Both ends of the old line are closed. Queued output, partial frames, the hang-up limit and
    // the outstanding counters are dropped, while segments are kept.
    if (slaveFd_ >= 0) ::close(slaveFd_);
    slaveFd_ = -1;
    outgoing_.clear();
    extractor_.clear();
    hangUpAt_.reset();
    loggerRunning_ = false;
    candumpRunning_ = false;
    if (candumpTimer_) candumpTimer_->stop();
    loggerOutstanding_ = 0;
    statusOutstanding_ = 0;
    stopCalibrationRun();
    emit portVanished(vanished);
    if (!self) return;
  }
  // The timer is made once and reused, and starting it again restarts the downtime.
  if (!rebootTimer_) {
    rebootTimer_ = std::make_unique<QTimer>();
    rebootTimer_->setSingleShot(true);
    connect(rebootTimer_.get(), &QTimer::timeout, this, [this] {
      openLine();
      rebooting_ = false;
      emit portReturned(portName_);
    });
  }
  timing::start(*rebootTimer_, downtime);
}

QByteArray SimulatedUnit::segmentImage(const QByteArray& payload) {
  QByteArray image;
  const auto length = static_cast<std::uint32_t>(payload.size());
  // Length and CRC are little-endian. A 3-byte payload gives 03 00 00 00, then the payload, then
  // the CRC-32 of those first 7 bytes: 11 bytes in all.
  for (int i = 0; i < 4; ++i) image.append(char((length >> (8 * i)) & 0xFF));
  image.append(payload);
  const std::uint32_t crc = Crc32::compute(image);
  for (int i = 0; i < 4; ++i) image.append(char((crc >> (8 * i)) & 0xFF));
  return image;
}

QByteArray SimulatedUnit::transmissionSegment() {
  config::ConfigData data;
  auto* input = data.add_inputs();
  input->set_id(40);
  input->set_dataloggerchannel(40);
  input->set_type(1);
  input->set_pin(3);
  const std::string bytes = data.SerializeAsString();
  return segmentImage(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

void SimulatedUnit::onReadable() {
  QPointer<SimulatedUnit> self(this);
  char buffer[4096];
  // Reads until the descriptor has nothing more to give, feeding each chunk to the extractor as it
  // comes in.
  while (masterFd_ >= 0) {
    qsizetype want = qsizetype(sizeof buffer);
    // With the hang-up limit at 15 and 12 bytes received, at most 3 bytes are read; once they
    // arrive, the next pass sees 0 and hangs up.
    if (hangUpAt_) want = std::min(want, *hangUpAt_ - received_.size());
    if (want <= 0) {
      hangUp();
      return;
    }
    const ssize_t n = ::read(masterFd_, buffer, size_t(want));
    if (n <= 0) return;  // EAGAIN, or no application side open
    received_.append(buffer, qsizetype(n));
    emit bytesArrived(received_.size());
    // bytesArrived and command handling may delete the unit, so the loop stops if the unit is
    // gone.
    if (!self) return;
    extractor_.feed(QByteArrayView(buffer, qsizetype(n)), [this](QByteArray payload) {
      cmd::Command command;
      // A payload that does not parse as a Command is dropped without being recorded.
      if (!command.ParseFromArray(payload.constData(), int(payload.size()))) return;
      commands_.push_back(command);
      handleCommand(command);
    });
    if (!self) return;
  }
}

void SimulatedUnit::handleCommand(const cmd::Command& command) {
  QPointer<SimulatedUnit> self(this);
  // The signal goes out before the silent check, so a silent unit still reports every request.
  emit commandReceived(command);
  if (!self || silent_) return;
  // While in the bootloader, every command with its command field set counts as an upload step,
  // whatever the misbehaviour rule then does.
  if (bootloader_ && command.has_command()) ++stepsReceived_;
  std::optional<cmd::Response> answer;
  switch (misbehaviour_ ? misbehaviour_(command) : Misbehaviour::answer) {
    case Misbehaviour::answer:
      // When the map tuner takes the command, it answers on its own path and skips the outstanding
      // counters below.
      if (handleMapTuner(command)) return;
      answer = answerFor(command);
      break;
    case Misbehaviour::refuse: answer = refusalFor(command); break;
    case Misbehaviour::silent: return;
    case Misbehaviour::hangUp: hangUp(); return;
  }
  if (!answer) return;
  const bool loggerData = answer->has_loggerdata();
  // Each counter rises when an answer is decided and falls when deliver sends it, so an answer
  // delay makes the counters pile up; the maximum records the peak.
  if (loggerData) {
    ++loggerOutstanding_;
    loggerMaxOutstanding_ = std::max(loggerMaxOutstanding_, loggerOutstanding_);
  }
  const bool status = answer->has_calibrationstatus();
  if (status) {
    ++statusOutstanding_;
    statusMaxOutstanding_ = std::max(statusMaxOutstanding_, statusOutstanding_);
  }
  auto deliver = [this, loggerData, status](const cmd::Response& r) {
    if (loggerData) {
      --loggerOutstanding_;
      ++loggerPacketsSent_;
    }
    if (status) {
      --statusOutstanding_;
      // The status at the moment the answer leaves, as a unit answering late would tell it.
      cmd::Response now = r;
      auto* answer = now.mutable_calibrationstatus();
      // The message's unknown fields are cleared and field 1 is added as a varint holding the
      // current calibrationStatus_, so only that value is carried.
      answer->GetReflection()->MutableUnknownFields(answer)->Clear();
      answer->GetReflection()->MutableUnknownFields(answer)->AddVarint(1, static_cast<uint64_t>(calibrationStatus_));
      sendResponse(now);
      return;
    }
    sendResponse(r);
  };
  if (delay_.count() <= 0) {
    deliver(*answer);
    return;
  }
  // The timer is tied to the unit, and an answer whose delay ends while the unit is silent is
  // never sent.
  QTimer::singleShot(timing::scaled(delay_), this, [this, deliver, r = *answer] {
    if (!silent_) deliver(r);
  });
}

cmd::Response SimulatedUnit::refusalFor(const cmd::Command& command) const {
  cmd::Response r;
  switch (command.req_case()) {
    case cmd::Command::kReadConfiguration: {
      auto* answer = r.mutable_readconfiguration();
      answer->set_result(cmd::flashWriteError);
      fillSegment(answer, command.readconfiguration().segment());
      return r;
    }
    case cmd::Command::kWriteConfiguration: {
      auto* answer = r.mutable_writeconfiguration();
      answer->set_result(cmd::flashWriteError);
      fillSegment(answer, command.writeconfiguration().segment());
      return r;
    }
    case cmd::Command::kEraseConfiguration: {
      auto* answer = r.mutable_eraseconfiguration();
      answer->set_result(cmd::flashWriteError);
      fillSegment(answer, command.eraseconfiguration().segment());
      return r;
    }
    default:
      r.set_result(cmd::flashWriteError);
      return r;
  }
}

template <typename Answer>
void SimulatedUnit::fillSegment(Answer* answer, std::uint32_t requested) const {
  // Omitting wins over a forced segment, and a forced segment replaces the requested number.
  if (omitSegment_) return;
  answer->set_segment(answerSegment_.value_or(requested));
}

std::optional<cmd::Response> SimulatedUnit::answerFor(const cmd::Command& command) {
  // The loader answers first. In the bootloader, any command it does not answer gets no answer,
  // and resetToBootloader never gets one from this path.
  if (auto loader = answerLoader(command)) return loader;
  if (bootloader_ || command.req_case() == cmd::Command::kResetToBootloader) return std::nullopt;
  cmd::Response r;
  switch (command.req_case()) {
    case cmd::Command::kPing:
      r.mutable_pong()->set_seqno(command.ping().seqno());
      return r;
    case cmd::Command::kReadConfiguration: {
      const auto number = command.readconfiguration().segment();
      // A drop count is used up one read at a time: dropReads(3, 2) leaves the next two reads of
      // segment 3 unanswered and answers the third.
      if (auto dropped = droppedReads_.find(number); dropped != droppedReads_.end() && dropped->second > 0) {
        --dropped->second;
        return std::nullopt;
      }
      auto* answer = r.mutable_readconfiguration();
      auto it = segments_.find(number);
      answer->set_result(it == segments_.end() ? cmd::notSupported : cmd::ok);
      fillSegment(answer, number);
      answer->set_data(it == segments_.end() ? std::string() : it->second.toStdString());
      return r;
    }
    case cmd::Command::kWriteConfiguration: {
      const auto& request = command.writeconfiguration();
      auto* answer = r.mutable_writeconfiguration();
      fillSegment(answer, request.segment());
      auto it = segments_.find(request.segment());
      // Refusals are used up before the segment is looked up, so a refused write to an unknown
      // segment still answers with the refusal. Writes never create a segment.
      if (refusals_ > 0) {
        --refusals_;
        answer->set_result(refusal_);
      } else if (it == segments_.end()) {
        answer->set_result(cmd::notSupported);
      } else {
        it->second = QByteArray::fromStdString(request.data());
        if (request.segment() == 0) reloadTunerMaps();
        answer->set_result(cmd::ok);
        answer->set_byteswritten(std::uint32_t(request.data().size()));
      }
      return r;
    }
    case cmd::Command::kEraseConfiguration: {
      const auto number = command.eraseconfiguration().segment();
      auto* answer = r.mutable_eraseconfiguration();
      fillSegment(answer, number);
      auto it = segments_.find(number);
      if (eraseRefusals_ > 0) {
        --eraseRefusals_;
        answer->set_result(eraseRefusal_);
      } else if (it == segments_.end()) {
        answer->set_result(cmd::notSupported);
      } else {
        // Erasing empties the content but keeps the segment, so later reads still answer ok.
        it->second.clear();
        answer->set_result(cmd::ok);
      }
      return r;
    }
    case cmd::Command::kCalibrationStart:
    case cmd::Command::kCalibrationStatus:
      return answerCalibration(command);
    case cmd::Command::kCandumpStart:
    case cmd::Command::kCandumpStop:
    case cmd::Command::kCanSetupBaudrate:
    case cmd::Command::kCanSetupTermination:
    case cmd::Command::kCanSendMessage:
      return answerCan(command);
    case cmd::Command::kLoggerStart:
      // Starting replaces the channel list; each later packet carries one value per listed
      // channel, in this order.
      loggerChannels_.assign(command.loggerstart().inputs().begin(), command.loggerstart().inputs().end());
      loggerRunning_ = true;
      r.mutable_loggerstarted();
      return r;
    case cmd::Command::kLoggerStop:
      loggerRunning_ = false;
      r.mutable_loggerstopped();
      return r;
    case cmd::Command::kLoggerGetData: {
      auto* answer = r.mutable_loggerdata();
      const std::uint32_t seq = loggerSeq_++;
      answer->set_seqno(seq);
      // Each request takes the next sequence number; with the 10 ms step, sequence 3 is stamped
      // 30.
      answer->set_timestamp(seq * loggerTimestampStep_);
      // The count delta can drop trailing channels or add extra ones beyond the list, which use
      // channel 9999; the count never goes below zero.
      const int count = std::max(0, int(loggerChannels_.size()) + loggerCountDelta_);
      for (int i = 0; i < count; ++i) {
        const std::uint32_t channel = i < int(loggerChannels_.size()) ? loggerChannels_[std::size_t(i)] : 9999u;
        if (auto f = loggerFunctions_.find(channel); f != loggerFunctions_.end() && f->second) {
          answer->add_data(f->second(seq));
          continue;
        }
        auto it = loggerValues_.find(channel);
        // The default value for channel 40 at sequence 1234 is 40 * 1000 + 234 = 40234.
        answer->add_data(it != loggerValues_.end() ? it->second : int(channel * 1000 + seq % 1000));
      }
      return r;
    }
    case cmd::Command::kFaultGetFaultCount: {
      auto* answer = r.mutable_faultgetfaultcount();
      answer->set_activefaultcount(std::uint32_t(faults_.size()));
      answer->set_inactivefaultcount(inactiveFaults_);
      return r;
    }
    case cmd::Command::kFaultGetFaults: {
      auto* answer = r.mutable_faultgetfaults();
      for (const auto& fault : faults_) *answer->add_faults() = fault;
      return r;
    }
    case cmd::Command::kFaultCleanFaults:
      faults_.clear();
      r.mutable_faultcleanfaults();
      return r;
    case cmd::Command::kReset:
      // A reset ends any calibration run and returns the status to idle (1), whether or not it
      // reboots.
      stopCalibrationRun();
      calibrationStatus_ = 1;
      if (rebootOnReset_) {
        // After this command has been handled: the line goes away under the reader.
        const auto downtime = *rebootOnReset_;
        QTimer::singleShot(0, this, [this, downtime] { reboot(downtime); });
        return std::nullopt;
      }
      if (fallback_) return fallback_(command);
      return std::nullopt;
    case cmd::Command::kIsoTpEnableReq:
      isoTpEnabled_ = true;
      r.mutable_isotpenableresp();
      return r;
    case cmd::Command::kIsoTpDisableReq:
      isoTpEnabled_ = false;
      r.mutable_isotpdisableresp();
      return r;
    case cmd::Command::kIsoTpSendMessageReq: {
      const auto& request = command.isotpsendmessagereq();
      // The module's answer comes later through the callback; the acknowledgement below is
      // returned now, even when there is no module.
      if (auto* module = qobject_cast<SimulatedTransmissionModule*>(isoTpModule_)) {
        QPointer<QObject> link(isoTpLink_.get());
        module->request(QByteArray::fromStdString(request.data()), [this, link](const QByteArray& answer) {
          // The link guard drops answers meant for a module that has since been replaced, and
          // disabling ISO-TP drops answers still in flight.
          if (!link || !isoTpEnabled_) return;
          cmd::Response out;
          out.mutable_isotpresp()->set_sourceid(0x18);
          out.mutable_isotpresp()->set_data(answer.toStdString());
          sendResponse(out);
        });
      }
      auto* answer = r.mutable_isotpsendmessageresp();
      answer->set_targetid(request.targetid());
      answer->set_result(cmd::IsoTpSendMessageResp::Ok);
      return r;
    }
    default:
      if (fallback_) return fallback_(command);
      return std::nullopt;
  }
}

void SimulatedUnit::setIsoTpModule(SimulatedTransmissionModule* module) {
  // Answers still on their way from an earlier module go with the old link object.
  isoTpLink_ = std::make_unique<QObject>();
  isoTpModule_ = module;
  if (!module) return;
  // Unasked messages are relayed only while ISO-TP is enabled, and this connection ends with the
  // link object when another module is set.
  connect(module, &SimulatedTransmissionModule::unasked, isoTpLink_.get(), [this](const QByteArray& message) {
    if (!isoTpEnabled_) return;
    cmd::Response out;
    out.mutable_isotpresp()->set_sourceid(0x18);
    out.mutable_isotpresp()->set_data(message.toStdString());
    sendResponse(out);
  });
}

QByteArray SimulatedUnit::frameFor(const QByteArray& payload) const {
  // The framing follows the identity the unit was made with: COBS or length-prefixed.
  return *frames::buildFrame(payload, useCobs_);
}

void SimulatedUnit::sendResponse(const cmd::Response& response) {
  sendPayload(QByteArray::fromStdString(response.SerializeAsString()));
}

void SimulatedUnit::sendPayload(const QByteArray& payload) { writeOut(frameFor(payload)); }

void SimulatedUnit::sendRaw(const QByteArray& bytes) { writeOut(bytes); }

void SimulatedUnit::sendGarbage(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  // Setting the top bit keeps every byte non-zero: byte 0 is 0x80 and byte 1 is 0xA5.
  for (qsizetype i = 0; i < size; ++i) bytes[i] = char(0x80 | ((i * 37) & 0x7F));  // no zeros
  writeOut(bytes);
}

void SimulatedUnit::sendCorruptFrame() {
  cmd::Response pong;
  pong.mutable_pong()->set_seqno(99);
  const QByteArray payload = QByteArray::fromStdString(pong.SerializeAsString());
  if (!useCobs_) {
    writeOut(frames::buildLengthFrame(QByteArray::fromHex("FFFFFFFF")));
    return;
  }
  // Builds a valid frame, drops its zero delimiter, decodes it, flips the lowest bit of the first
  // byte after the header and re-encodes it. The framing stays valid, but the checksum no longer
  // matches.
  QByteArray decoded = *frames::cobsDecode(frames::buildCobsFrame(payload)->chopped(1));
  decoded[qsizetype(frames::kHeaderSize)] = char(decoded[qsizetype(frames::kHeaderSize)] ^ 0x01);
  writeOut(frames::cobsEncode(decoded) + QByteArray(1, '\0'));
}

void SimulatedUnit::writeOut(const QByteArray& bytes) {
  if (masterFd_ < 0) return;
  outgoing_.append(bytes);
  onWritable();
}

void SimulatedUnit::onWritable() {
  // Tries to drain the queue now; the write notifier stays enabled only while bytes are left, so
  // onWritable runs again when the line can take more.
  const bool more = writePending(masterFd_, outgoing_);
  if (writeNotifier_) writeNotifier_->setEnabled(more);
}

std::function<int(std::uint32_t)> SimulatedUnit::loggerSweep(int low, int high, std::uint32_t period) {
  return [low, high, period](std::uint32_t seq) {
    // A triangle wave. With low 0, high 100 and period 10, half is 5, so sequence 0 gives 0,
    // sequence 5 gives 100, sequence 7 gives 60, and sequence 10 starts again. Half is at least 1,
    // so a period of 0 or 1 gives a two-packet round.
    const std::uint32_t half = std::max<std::uint32_t>(1, period / 2);
    const std::uint32_t at = seq % (2 * half);
    const double t = at < half ? double(at) / half : double(2 * half - at) / half;
    return low + int(t * (high - low));
  };
}

std::function<int(std::uint32_t)> SimulatedUnit::loggerSteps(std::vector<int> values, std::uint32_t hold) {
  return [values = std::move(values), hold](std::uint32_t seq) {
    // Values {1, 2, 3} with hold 4 give 1 for sequences 0 to 3, 2 for sequences 4 to 7, and 1
    // again from sequence 12. A hold of 0 counts as 1, and an empty list gives 0.
    if (values.empty()) return 0;
    return values[(seq / std::max<std::uint32_t>(1, hold)) % values.size()];
  };
}

}  // namespace oskro::test
