#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "features/uds/data/iso_tp_frames.h"
#include "features/uds/domain/uds_messages.h"

namespace oskro {

class IsoTpAdapter;
class UdsRepository;

// What the UDS page shows.
struct UdsParametersView {
  std::array<QString, uds::kInfoRowCount> generalInfo;
  std::array<QString, uds::kRatioRowCount> diffRatio;
  std::vector<uds::DtcRow> dtcRows;
  QStringList rawPorts;
  std::optional<QString> selectedRawPort;
  bool rawConnected = false;
  std::optional<QString> rawError;
  QString targetText = QStringLiteral("18");
};

// The working part of the transmission module's UDS page. Every request goes to the module
// through the unit and, while the direct cable is connected, through the cable as well. Answers
// from both routes are decoded alike. Follow-up requests wait in a queue, and one leaves per
// answer received, whatever the answer; nothing times out.
//
// (The page's state, kept apart from its widgets so that it runs without them.)
class UdsParametersScreenState : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kPortListPeriod{1000};

  UdsParametersScreenState(std::shared_ptr<IsoTpAdapter> adapter, std::shared_ptr<UdsRepository> repository,
                           QObject* parent = nullptr);
  ~UdsParametersScreenState() override;

  const UdsParametersView& view() const { return view_; }
  const std::deque<QByteArray>& requestQueue() const { return requestQueue_; }
  IsoTpAdapter& adapter() const { return *adapter_; }
  UdsRepository& repository() const { return *repository_; }
  bool isStarted() const { return started_; }

  // The page is shown: subscribe to both routes, switch the unit's relay on, list the ports
  // (again every second) and ask for the identification.
  void start();
  // The page goes: relay off, subscriptions and timer gone, cable closed. Idempotent.
  void leave();

  void requestGeneralInfo();
  void readDtcs();
  void clearDtcs();  // clears at once, then reads the list again after the next answer
  void refreshRatio();
  void clearRatio();
  // Sends the typed request; false (nothing sent) when the text is no whole number of
  // hexadecimal bytes, or empty.
  bool sendManual(const QString& text);

  void setTargetText(const QString& text);
  // The target box read as hexadecimal; 0x18 when it does not read.
  int rawTargetId() const;
  void selectRawPort(const std::optional<QString>& port);
  void refreshRawPorts();
  void toggleRawConnection();

  // One answer from either route.
  void handleUdsMessage(const QByteArray& message);
  void onIsoTpPacketReceived(const ParsedFrame& frame);

 signals:
  void changed();
  // Every request as it leaves (for the page's own use and for tests).
  void requestSent(const QByteArray& request);

 private:
  void isoTpPacketSend(const QByteArray& request);
  void send(const char* hex);
  void enqueue(const char* hex);
  void apply(const uds::UdsAnswer& answer);

  std::shared_ptr<IsoTpAdapter> adapter_;
  std::shared_ptr<UdsRepository> repository_;
  UdsParametersView view_;
  std::deque<QByteArray> requestQueue_;
  QTimer portTimer_;
  QMetaObject::Connection cableSubscription_;
  QMetaObject::Connection unitSubscription_;
  bool started_ = false;
  bool left_ = false;
};

}  // namespace oskro
