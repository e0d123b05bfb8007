#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/base/command_messages.h"
#include "link/serial_frames.h"

class QSocketNotifier;
class QTimer;

namespace oskro {
class LibSerialPort;
}

namespace oskro::test {

class SimulatedTransmissionModule;

// A stand-in for the control unit on the master side of a pseudo-terminal. The application side
// opens portName() through the real libserialport wrapper (the test pty shim makes that work).
// The unit speaks the framing that its USB identity selects, answers ping and the read, write
// and erase of the six storage segments (kept in memory), and can be told to misbehave.
class SimulatedUnit : public QObject {
  Q_OBJECT

 public:
  struct UsbIdentity {
    int vendorId = 0x04D8;
    int productId = 0xE4C1;  // a COBS unit
  };
  static constexpr UsbIdentity kCobsUnit{0x04D8, 0xE4C1};
  static constexpr UsbIdentity kLengthUnit{0x04D8, 0xEEEF};
  static const std::vector<std::uint32_t> kSegments;  // 0, 3, 4, 5, 6, 7

  explicit SimulatedUnit(UsbIdentity identity = kCobsUnit, QObject* parent = nullptr);
  ~SimulatedUnit() override;

  QString portName() const { return portName_; }
  UsbIdentity identity() const { return identity_; }
  bool useCobs() const { return useCobs_; }
  // The application side of the link, looked up by name through libserialport (not opened).
  std::shared_ptr<LibSerialPort> makePort() const;
  // A descriptor on the application side, for checking its line settings with tcgetattr.
  int slaveDescriptor() const { return slaveFd_; }

  // Storage segments.
  QByteArray segment(std::uint32_t number) const;
  void setSegment(std::uint32_t number, QByteArray content);

  // Misbehaviour.
  void refuseWrites(int count, cmd::CommandResult result = cmd::flashWriteError);
  void refuseErases(int count, cmd::CommandResult result = cmd::flashWriteError);
  void setAnswerDelay(std::chrono::milliseconds delay);  // scaled by the timing source
  void setSilent(bool silent);                            // receive, never answer
  void setAnswerSegment(std::optional<std::uint32_t> segment);  // force this segment in answers
  void setOmitSegment(bool omit);                               // answers without segment
  void setReading(bool reading);  // stop reading: the application's writes back up
  void hangUpAfterReceiving(qsizetype bytes);  // close the line once that many more bytes came
  void hangUp();
  bool isHungUp() const { return masterFd_ < 0; }
  // Reads of this segment go unanswered the next `count` times (the application times out).
  void dropReads(std::uint32_t segment, int count) { droppedReads_[segment] = count; }

  // Reboot: the line goes (the port vanishes: portVanished) and a fresh one comes back after
  // `downtime` (scaled by the timing source) under a new port name (portReturned). Segments are
  // kept; the logger stops. A reboot while one is under way only restarts its downtime.
  static constexpr std::chrono::milliseconds kRebootDowntime{3000};
  void reboot(std::chrono::milliseconds downtime = kRebootDowntime);
  // A reset command reboots the unit after this downtime; without one it is received and ignored.
  void setRebootOnReset(std::optional<std::chrono::milliseconds> downtime) { rebootOnReset_ = downtime; }
  bool isRebooting() const { return rebooting_; }
  int reboots() const { return reboots_; }

  // The storage layout of a segment: payload length (32-bit little-endian), the payload, and
  // the CRC-32 of length and payload (32-bit little-endian).
  static QByteArray segmentImage(const QByteArray& payload);
  // A transmission configuration segment (6): a ConfigData with one input (id and logger
  // channel 40, type 1, pin 3).
  static QByteArray transmissionSegment();

  // The adaptation status number the unit reports (1, idle, at start; any number may be set).
  void setCalibrationStatus(int status) { calibrationStatus_ = status; }
  int calibrationStatus() const { return calibrationStatus_; }

  // Calibration runs. A start of an output (controller) run reports the waiting status 3 (5)
  // for `waiting`, then the running status 4 (6) for `running`, then the end status (1, idle,
  // unless set); both lengths are scaled by the timing source. A zero length (the default)
  // stays in its phase until it is ended by hand (endCalibrationPhase). During a controller
  // run the gear channel of the logger steps through the gear sequence, one gear per `gearStep` from
  // the start of the running phase. A reset ends a run at once (idle).
  void setCalibrationPhases(std::chrono::milliseconds waiting, std::chrono::milliseconds running);
  void setAdaptationGears(std::uint32_t channel, std::vector<int> gears, std::chrono::milliseconds gearStep);
  void endCalibrationPhase();
  bool calibrationRunning() const;
  // Misbehaviour: starts received and ignored (no answer, no run); the status a run ends in
  // (0 invalid, 2 busy: stuck); the next `count` status requests go unanswered.
  void setCalibrationStartAnswered(bool answered) { calibrationStartAnswered_ = answered; }
  void setCalibrationEndStatus(int status) { calibrationEndStatus_ = status; }
  void dropCalibrationStatusRequests(int count) { droppedStatusRequests_ = count; }
  // Status requests received and not answered yet (an answer delay keeps them), the most
  // there ever were at once, and all received.
  int outstandingStatusRequests() const { return statusOutstanding_; }
  int maxOutstandingStatusRequests() const { return statusMaxOutstanding_; }
  int statusRequests() const { return statusRequests_; }
  int calibrationStarts() const { return calibrationStarts_; }

  // Data logger. The unit answers start, stop and get-data. A packet carries one value per
  // started channel: the value set for the channel, else channel * 1000 + sequence number (mod
  // 1000); its timestamp is the sequence number times the step (10 ms unless set).
  const std::vector<std::uint32_t>& loggerChannels() const { return loggerChannels_; }
  bool loggerRunning() const { return loggerRunning_; }
  void setLoggerValue(std::uint32_t channel, int value) { loggerValues_[channel] = value; }
  // A value that changes over time: the function of the packet's sequence number (wins over a
  // fixed value). Sweeps and steps are made with it (see loggerSweep, loggerSteps).
  void setLoggerValueFunction(std::uint32_t channel, std::function<int(std::uint32_t seq)> value) {
    loggerFunctions_[channel] = std::move(value);
  }
  void clearLoggerValueFunctions() { loggerFunctions_.clear(); }
  // From `low` up to `high` and back down, `period` packets for the whole round.
  static std::function<int(std::uint32_t)> loggerSweep(int low, int high, std::uint32_t period);
  // The values in turn, each for `hold` packets.
  static std::function<int(std::uint32_t)> loggerSteps(std::vector<int> values, std::uint32_t hold);
  void setLoggerTimestampStep(std::uint32_t ms) { loggerTimestampStep_ = ms; }
  void setLoggerValueCountDelta(int delta) { loggerCountDelta_ = delta; }  // misbehaviour: wrong count
  void setLoggerSequence(std::uint32_t next) { loggerSeq_ = next; }
  // Get-data requests received but not yet answered, and the most there ever were at once.
  int outstandingLoggerRequests() const { return loggerOutstanding_; }
  int maxOutstandingLoggerRequests() const { return loggerMaxOutstanding_; }
  int loggerPacketsSent() const { return loggerPacketsSent_; }

  // ISO-TP relay to a transmission module: the unit acknowledges enable, disable and send, hands
  // each sent message to the module and, while enabled, reports the module's answers (and what it
  // sends unasked) as isoTpResp from address 0x18. Without a module, sent messages go nowhere.
  void setIsoTpModule(SimulatedTransmissionModule* module);
  bool isoTpEnabled() const { return isoTpEnabled_; }
  // CAN capture. Between candumpStart and candumpStop the unit streams `candump` answers: every
  // period (scaled by the timing source) `perTick` frames, frame n being candumpFrame(n).
  // Bus set-up and send requests are recorded and answered with the bus they name.
  enum class CanAnswer { ok, fault, none };
  void setCandumpRate(std::chrono::milliseconds period, int perTick = 1);
  void setCandumpStartAnswered(bool answered) { candumpStartAnswered_ = answered; }
  void setCanAnswer(CanAnswer answer) { canAnswer_ = answer; }
  // Misbehaviour: the candump field declares more bytes than the message holds.
  void setCandumpOverlong(bool overlong) { candumpOverlong_ = overlong; }
  bool candumpRunning() const { return candumpRunning_; }
  std::uint64_t candumpFramesSent() const { return candumpSent_; }
  // The n-th streamed frame: a cycle of standard, extended, FD with and without bit-rate switch
  // and empty frames on buses 0 to 2, with bytes that change from frame to frame; its time
  // stamp is n * 10 ms.
  static cmd::CandumpResp candumpFrame(std::uint64_t n);
  // The streamed frames go on buses `first` to `first` + 2 instead (a configuration's networks
  // are numbered from 1).
  void setCandumpFirstBus(int first) { candumpFirstBus_ = first; }
  void sendCandumpFrame(const cmd::CandumpResp& frame);
  // Map tuner. The unit's maps are those of the configuration in segment 0 (by the id of each
  // ConfigData map, cells from its raw Map3D), taken again whenever that segment is written or
  // set. Set value and set label change them and answer with the echoed fields and a result.
  struct TunerMap {
    std::vector<std::int32_t> x;
    std::vector<std::int32_t> y;
    std::vector<std::int32_t> values;  // row by row, one row per y value
    bool operator==(const TunerMap&) const = default;
  };
  const std::map<std::uint32_t, TunerMap>& tunerMaps() const { return tunerMaps_; }
  void setTunerMap(std::uint32_t id, TunerMap map) { tunerMaps_[id] = std::move(map); }
  // The unit's last lookup of a map: these raw inputs, answered with the map's cell at the last
  // breakpoints not above them.
  void setLastLookup(std::uint32_t id, std::int32_t x, std::int32_t y) { lastLookups_[id] = {x, y}; }
  // Misbehaviour of the map tuner answers.
  void refuseMapSets(int count, cmd::MapTunerCommandResult result = cmd::mapTunerValidationError) {
    mapSetRefusals_ = count;
    mapSetRefusal_ = result;
  }
  void setMapAnswersEcho(bool echo) { mapEcho_ = echo; }          // false: no echoed fields
  void setMapAnswerDelay(std::chrono::milliseconds delay) { mapDelay_ = delay; }  // scaled
  void setMapSilent(bool silent) { mapSilent_ = silent; }        // map tuner requests go unanswered
  void setMapAnswerTwice(bool twice) { mapTwice_ = twice; }      // every map tuner answer sent twice
  int mapTunerRequests() const { return mapTunerRequests_; }
  // Faults: the unit answers the fault count (active: the number of faults held), the list and
  // the clear (which empties the list).
  void setFaults(std::vector<cmd::FaultItem> faults) { faults_ = std::move(faults); }
  const std::vector<cmd::FaultItem>& faults() const { return faults_; }
  void setInactiveFaultCount(std::uint32_t count) { inactiveFaults_ = count; }

  // Firmware loader. In its application the unit answers getFirmwareId with its version and
  // resetToBootloader by rebooting (after the bootloader switch downtime, scaled) under the
  // bootloader identity: product id 0xEEEF, length framing, the same serial number. There it
  // answers ping and getFirmwareId (an empty version), and every other command, an upload step,
  // with a `result` (ok unless the misbehaviour rule says otherwise). A `reset` in the bootloader
  // reboots into the application identity, with the version the last acknowledged step carried
  // (see firmwareStep) when one did.
  static constexpr UsbIdentity kBootloaderIdentity{0x04D8, 0xEEEF};
  static constexpr std::chrono::milliseconds kBootloaderSwitchDowntime{300};
  bool inBootloader() const { return bootloader_; }
  void setFirmwareVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t build = 0);
  const cmd::FirmwareId& firmwareVersion() const { return firmware_; }
  void setBootloaderSwitchDowntime(std::chrono::milliseconds downtime) { switchDowntime_ = downtime; }
  // Upload steps (CommandData) received in the bootloader since it was entered, and those
  // acknowledged ok.
  int stepsReceived() const { return stepsReceived_; }
  int stepsAcknowledged() const { return stepsAcknowledged_; }
  // A step as a server would make it: CommandData with `index`; the carried version (when
  // given) is installed once the step is acknowledged and the unit reset.
  static cmd::Command firmwareStep(int index, std::optional<cmd::FirmwareId> version = std::nullopt);
  // Any command the bootloader takes as an upload step (all but ping, version and the resets).
  static bool isUploadStep(const cmd::Command& command);
  static cmd::FirmwareId firmwareId(std::uint32_t major, std::uint32_t minor, std::uint32_t build = 0);
  // Reboots under another identity (framing follows it); the port enumerator follows. Rebooting
  // under kBootloaderIdentity enters the bootloader.
  void rebootAs(UsbIdentity identity, std::chrono::milliseconds downtime);

  // Misbehaviour chosen per request: `refuse` answers with a failed result (segment requests:
  // their own answer with flashWriteError and, for a read, no data; any other request: a bare
  // `result`), `silent` gives no answer, `hangUp` closes the line on receiving it. The rule is
  // asked for every request the unit receives.
  enum class Misbehaviour { answer, refuse, silent, hangUp };
  void setMisbehaviour(std::function<Misbehaviour(const cmd::Command&)> rule) { misbehaviour_ = std::move(rule); }

  // Handler for requests the unit does not answer by itself; nothing: no answer.
  void setFallback(std::function<std::optional<cmd::Response>(const cmd::Command&)> fallback);

  // Unsolicited output.
  void sendResponse(const cmd::Response& response);
  void sendPayload(const QByteArray& payload);
  void sendRaw(const QByteArray& bytes);
  void sendGarbage(qsizetype size = 100);
  // A frame that fails the receiver's checks (COBS: wrong payload CRC; length framing: a payload
  // that is no Response).
  void sendCorruptFrame();
  // The frame the unit would send for this payload.
  QByteArray frameFor(const QByteArray& payload) const;

  // What the unit received.
  const QByteArray& receivedBytes() const { return received_; }
  const std::vector<cmd::Command>& commands() const { return commands_; }

 signals:
  void commandReceived(const cmd::Command& command);
  void bytesArrived(qsizetype total);
  void hungUp();
  void portVanished(const QString& portName);
  void portReturned(const QString& portName);

 private:
  void openLine();
  void onReadable();
  void onWritable();
  void handleCommand(const cmd::Command& command);
  std::optional<cmd::Response> answerFor(const cmd::Command& command);
  std::optional<cmd::Response> answerCan(const cmd::Command& command);
  void onCandumpTick();
  cmd::Response refusalFor(const cmd::Command& command) const;
  void writeOut(const QByteArray& bytes);
  void reloadTunerMaps();
  bool handleMapTuner(const cmd::Command& command);
  std::optional<cmd::Response> answerCalibration(const cmd::Command& command);
  void enterCalibrationPhase(int status);
  void stopCalibrationRun();
  std::optional<cmd::Response> answerMapTuner(const cmd::Command& command);
  template <typename Answer>
  void fillSegment(Answer* answer, std::uint32_t requested) const;

  UsbIdentity identity_;
  bool useCobs_;
  int masterFd_ = -1;
  int slaveFd_ = -1;
  QString portName_;
  std::unique_ptr<QSocketNotifier> readNotifier_;
  std::unique_ptr<QSocketNotifier> writeNotifier_;
  QByteArray outgoing_;
  frames::FrameExtractor extractor_;
  QByteArray received_;
  std::vector<cmd::Command> commands_;
  std::map<std::uint32_t, QByteArray> segments_;

  int refusals_ = 0;
  int eraseRefusals_ = 0;
  cmd::CommandResult eraseRefusal_ = cmd::flashWriteError;
  cmd::CommandResult refusal_ = cmd::flashWriteError;
  std::chrono::milliseconds delay_{0};
  bool silent_ = false;
  std::optional<std::uint32_t> answerSegment_;
  bool omitSegment_ = false;
  std::optional<qsizetype> hangUpAt_;
  std::function<std::optional<cmd::Response>(const cmd::Command&)> fallback_;
  int calibrationStatus_ = 1;
  std::chrono::milliseconds calibrationWaiting_{0};
  std::chrono::milliseconds calibrationRunning_{0};
  std::uint32_t gearChannel_ = 0;
  std::vector<int> gears_;
  std::chrono::milliseconds gearStep_{100};
  std::unique_ptr<QTimer> calibrationTimer_;
  std::unique_ptr<QTimer> gearTimer_;
  std::size_t nextGear_ = 0;
  bool calibrationStartAnswered_ = true;
  int calibrationEndStatus_ = 1;
  int droppedStatusRequests_ = 0;
  int statusOutstanding_ = 0;
  int statusMaxOutstanding_ = 0;
  int statusRequests_ = 0;
  int calibrationStarts_ = 0;
  std::map<std::uint32_t, int> droppedReads_;
  std::optional<std::chrono::milliseconds> rebootOnReset_;
  bool rebooting_ = false;
  int reboots_ = 0;
  std::unique_ptr<QTimer> rebootTimer_;

  QObject* isoTpModule_ = nullptr;
  std::unique_ptr<QObject> isoTpLink_;
  bool isoTpEnabled_ = false;
  bool candumpRunning_ = false;
  bool candumpStartAnswered_ = true;
  bool candumpOverlong_ = false;
  CanAnswer canAnswer_ = CanAnswer::ok;
  std::chrono::milliseconds candumpPeriod_{10};
  int candumpPerTick_ = 1;
  std::uint64_t candumpSent_ = 0;
  int candumpFirstBus_ = 0;
  std::unique_ptr<QTimer> candumpTimer_;
  std::map<std::uint32_t, TunerMap> tunerMaps_;
  std::map<std::uint32_t, std::pair<std::int32_t, std::int32_t>> lastLookups_;
  int mapSetRefusals_ = 0;
  cmd::MapTunerCommandResult mapSetRefusal_ = cmd::mapTunerValidationError;
  bool mapEcho_ = true;
  std::chrono::milliseconds mapDelay_{0};
  bool mapSilent_ = false;
  bool mapTwice_ = false;
  int mapTunerRequests_ = 0;
  std::vector<cmd::FaultItem> faults_;
  std::uint32_t inactiveFaults_ = 0;
  std::function<Misbehaviour(const cmd::Command&)> misbehaviour_;
  std::optional<cmd::Response> answerLoader(const cmd::Command& command);
  UsbIdentity applicationIdentity_;
  bool bootloader_ = false;
  cmd::FirmwareId firmware_;
  std::optional<cmd::FirmwareId> staged_;
  std::chrono::milliseconds switchDowntime_ = kBootloaderSwitchDowntime;
  int stepsReceived_ = 0;
  int stepsAcknowledged_ = 0;

  std::vector<std::uint32_t> loggerChannels_;
  bool loggerRunning_ = false;
  std::map<std::uint32_t, int> loggerValues_;
  std::map<std::uint32_t, std::function<int(std::uint32_t)>> loggerFunctions_;
  std::uint32_t loggerTimestampStep_ = 10;
  int loggerCountDelta_ = 0;
  std::uint32_t loggerSeq_ = 0;
  int loggerOutstanding_ = 0;
  int loggerMaxOutstanding_ = 0;
  int loggerPacketsSent_ = 0;
};

}  // namespace oskro::test
