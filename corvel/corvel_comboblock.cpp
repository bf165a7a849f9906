/*
 * Reads and writes a unit's settings block over a QTcpSocket that the control owns. Each
 * GetComboBlock or SetComboBlock pings the host, connects and logs in when needed, sends one
 * request, waits for the reply of the matching type and closes. Incoming bytes go through
 * OnReadyRead into the frame assembler, which keeps the last complete frame of each type in
 * lastFrame_ for WaitForMsgType to find. SendTCPMsg empties that map before every write, so only
 * replies to the current request count. GetComboBlock keeps the received block in raw_, and
 * SetComboBlock packs the fields into a copy of it, so a set needs an earlier successful get.
 */
#include <corvel/corvel_comboblock.h>
#include "corvel_comboblock_p.h"

#include <QHash>

#include <QTcpSocket>

#include "PingIP.h"
#include "comboblock.h"
#include "eventpump.h"
#include "zamtcp.h"

namespace Corvel_Project {

// Hidden: nested in an exported class, it would be exported with it.
class Q_DECL_HIDDEN ComboBlock::Private {
 public:
  explicit Private(ComboBlock* owner);

  bool SendTCPMsg(qint32 MsgType, const QString& Password = QString());
  bool PingPhase(QString* lastText);
  bool ConnectAndLogIn(QString* message);
  bool WaitForMsgType(qint32 type, int ms);
  void ResetReceive();
  void CloseSocket();
  void OnReadyRead();
  void Say(const QString& text);

  // Back pointer to the owning control, used only to emit its signals.
  ComboBlock* q;
  // Parented to the owning control, so Qt deletes it with the control and Private never deletes
  // it.
  QTcpSocket* wskClient_;
  QString host_;
  QString password_;
  qint32 port_ = kDefaultPort;
  // Set from ConnectAndLogIn's result by each get and set, and cleared every time they close the
  // socket. While it is true on a connected socket, ConnectAndLogIn sends no new login.
  bool loggedIn_ = false;
  zam::FrameAssembler rx_{zam::FrameAssembler::Rule::ComboBlock};
  QHash<qint32, QByteArray> lastFrame_;  // last complete frame of each type
  // Lets a reused connection check the login's result again without a new exchange. It is cleared
  // whenever a new connection is opened.
  QByteArray loginReply_;                // the reply of the login in force
  zam::RawComboBlock raw_;               // as received by the last get
  zam::RawComboBlock packed_;            // what SendTCPMsg sends as the block
};

ComboBlock::Private::Private(ComboBlock* owner) : q(owner), wskClient_(new QTcpSocket(owner)) {
  // The owner is the context object, so the slot goes away with the control. The lambda reaches
  // Private through this, which lives exactly as long as the owner's d.
  QObject::connect(wskClient_, &QTcpSocket::readyRead, owner, [this] { OnReadyRead(); });
}

ComboBlock::ComboBlock(QObject* parent) : QObject(parent), d(std::make_unique<Private>(this)) {}

ComboBlock::~ComboBlock() = default;

// Reports the login flag, not the socket's state: a socket dropped by the unit still reads as
// connected until a get or set closes it.
bool ComboBlock::Connected() const { return d->loggedIn_; }
QString ComboBlock::Host() const { return d->host_; }
QString ComboBlock::Password() const { return d->password_; }
qint32 ComboBlock::Port() const { return d->port_; }


void ComboBlock::SetHost(const QString& host) {
  d->host_ = host;
  emit PropertyChanged(QStringLiteral("Host"));
}

void ComboBlock::SetPassword(const QString& password) {
  d->password_ = password;
  emit PropertyChanged(QStringLiteral("Password"));
}

void ComboBlock::SetPort(qint32 port) {
  d->port_ = port;
  emit PropertyChanged(QStringLiteral("Port"));
}

// Assigns the fields directly, so unlike the setters it raises no PropertyChanged. A missing port
// falls back to kDefaultPort.
void ComboBlock::ReadProperties(const zam::PropertyBag& bag) {
  d->host_ = bag.ReadProperty(QStringLiteral("Host"), QString()).toString();
  d->port_ = bag.ReadProperty(QStringLiteral("Port"), kDefaultPort).toInt();
  d->password_ = bag.ReadProperty(QStringLiteral("Password"), QString()).toString();
}

// Each value is written with the same default that ReadProperties falls back to.
void ComboBlock::WriteProperties(zam::PropertyBag& bag) const {
  bag.WriteProperty(QStringLiteral("Host"), d->host_, QString());
  bag.WriteProperty(QStringLiteral("Port"), d->port_, kDefaultPort);
  bag.WriteProperty(QStringLiteral("Password"), d->password_, QString());
}

// Empty texts are dropped, so Message never carries one. This is why ConnectAndLogIn's empty
// message on success emits nothing.
void ComboBlock::Private::Say(const QString& text) {
  if (!text.isEmpty()) emit q->Message(text);
}

// Drops both the half-assembled bytes and every kept frame, so a reply to an earlier request
// cannot satisfy a later wait.
void ComboBlock::Private::ResetReceive() {
  rx_.Reset();
  lastFrame_.clear();
}

// close() can leave the socket closing while written data is still pending. abort() then drops it
// at once, so the next connectToHost starts from the unconnected state.
void ComboBlock::Private::CloseSocket() {
  wskClient_->close();
  if (wskClient_->state() != QAbstractSocket::UnconnectedState) wskClient_->abort();
}

void ComboBlock::Private::OnReadyRead() {
  // One read may hold part of a frame or several frames, and Feed returns only the frames
  // completed so far. A frame with no readable type is dropped, and a later frame of the same type
  // replaces an earlier one.
  const QList<QByteArray> frames = rx_.Feed(wskClient_->readAll());
  for (const QByteArray& frame : frames)
    if (const auto type = zam::FrameType(frame)) lastFrame_[*type] = frame;
}

// The final contains check makes a wait that ended because the socket closed, or because time ran
// out, return false unless the frame had arrived first.
bool ComboBlock::Private::WaitForMsgType(qint32 type, int ms) {
  // Nothing more can arrive once the unit has closed the connection.
  // Every frame completed since the request counts, not only the last one
  // of a read: a reply may share its read with a frame behind it.
  return zam::PumpUntil(
      [this, type] {
        return lastFrame_.contains(type) ||
               wskClient_->state() == QAbstractSocket::UnconnectedState;
      },
      ms) &&
         lastFrame_.contains(type);
}

// Callers can send any type on the open connection. A ZAM_COMBO_BLOCK_SEND carries whatever
// packed_ holds at that moment.
bool ComboBlock::SendTCPMsg(qint32 MsgType, const QString& Password) {
  return d->SendTCPMsg(MsgType, Password);
}

bool ComboBlock::Private::SendTCPMsg(qint32 MsgType, const QString& Password) {
  QByteArray frame;
  // A login carries the client kind and the password, a block send carries packed_, and every
  // other type goes out as a bare frame.
  if (MsgType == zam::ZAM_CONNECTION_REQUEST)
    frame = zam::BuildConnectionRequest(zam::kClientComboBlock, Password);
  else if (MsgType == zam::ZAM_COMBO_BLOCK_SEND)
    frame = zam::BuildComboBlockSend(packed_);
  else
    frame = zam::BuildFrame(MsgType);
  // A frame the builder gave back empty fails here, before the socket or the kept frames are
  // touched.
  if (frame.isEmpty()) return false;
  if (wskClient_->state() != QAbstractSocket::ConnectedState) return false;
  // Emptying the kept frames before the write means a reply counts only if it arrives after this
  // request.
  ResetReceive();
  // True when the socket accepted every byte into its buffer. It does not say that the unit has
  // received them.
  return wskClient_->write(frame) == frame.size();
}

bool ComboBlock::Private::PingPhase(QString* lastText) {
  // Up to kPingTries (5) pings, each followed on failure by one second of event pumping, the last
  // one included. A dead host therefore costs about five seconds plus the ping time. lastText ends
  // up holding the latest ping's text.
  for (int i = 0; i < kPingTries; ++i) {
    Say(QStringLiteral("Pinging ") + host_);
    *lastText = zam::PingAddress(host_);
    Say(QStringLiteral("Pinged: ") + *lastText);
    // Success is recognised only by this substring in the ping's text.
    if (lastText->contains(QLatin1String("IP Success"))) return true;
    zam::PumpFor(1000);
  }
  return false;
}

bool ComboBlock::Private::ConnectAndLogIn(QString* message) {
  message->clear();
  if (wskClient_->state() != QAbstractSocket::ConnectedState) {
    CloseSocket();
    // A new connection has to log in again, whatever the last one did.
    loggedIn_ = false;
    loginReply_.clear();
    // A port outside 1..65535 fails with message left empty, so the caller's MsgReturn comes back
    // empty too.
    if (port_ <= 0 || port_ > 0xFFFF) return false;
    wskClient_->connectToHost(host_, static_cast<quint16>(port_));
    // Waits until the socket is connected or has fallen back to unconnected. A refused connection
    // settles as unconnected and passes this check, then SendTCPMsg's state check makes the login
    // step return false.
    const bool settled = zam::PumpUntil(
        [this] {
          const auto s = wskClient_->state();
          return s == QAbstractSocket::ConnectedState || s == QAbstractSocket::UnconnectedState;
        },
        kConnectTimeoutMs);
    if (!settled) return false;
  }
  // A login is sent only once per connection. Later operations on the same connection check the
  // reply kept from it.
  if (!loggedIn_) {
    if (!SendTCPMsg(zam::ZAM_CONNECTION_REQUEST, password_)) return false;
    if (!WaitForMsgType(zam::ZAM_CONNECTION_RESPONSE, kLoginTimeoutMs)) return false;
    // Copied now because the next SendTCPMsg empties lastFrame_.
    loginReply_ = lastFrame_.value(zam::ZAM_CONNECTION_RESPONSE);
  }
  // On a connection kept from an earlier operation this is that login's reply.
  const auto reply = zam::ParseLoginReply(loginReply_);
  if (!reply || !zam::IsKeyboardUnitClass(reply->unitClass)) {
    *message = QStringLiteral("The unit is not ZAM");
    return false;
  }
  // Only results 0 and 2 are refusals, so any other value, for example 1 or 3, returns true.
  if (reply->result == 0) {
    *message = QStringLiteral("Connection was rejected");
    return false;
  }
  if (reply->result == 2) {
    *message = QStringLiteral("Invalid password");
    return false;
  }
  return true;
}

bool ComboBlock::GetComboBlock(zam::COMBO_BLOCK& ComboBlock) {
  QString ignored;
  return GetComboBlock(ComboBlock, ignored);
}

// raw_ is emptied first, so a failed get leaves SetComboBlock nothing to pack. The alarm latch is
// marked zam::Invalid before anything can fail, while the other fields keep the caller's values on
// an early return.
bool ComboBlock::GetComboBlock(zam::COMBO_BLOCK& block, QString& MsgReturn) {
  d->raw_ = zam::RawComboBlock();
  block.Alarms.AlarmLatch = zam::Invalid;

  QString text;
  if (!d->PingPhase(&text)) {
    // On a ping failure the caller gets the last ping text.
    MsgReturn = text;
    return false;
  }
  d->Say(QStringLiteral("Connecting to ") + d->host_);
  d->loggedIn_ = d->ConnectAndLogIn(&text);
  // Empty after a successful login, so nothing is emitted then.
  d->Say(text);
  if (!d->loggedIn_) {
    MsgReturn = text;
    d->CloseSocket();
    d->loggedIn_ = false;
    d->Say(QStringLiteral("Winsock closed"));
    return false;
  }

  d->Say(QStringLiteral("Connected to ") + d->host_);
  d->Say(QStringLiteral("Sending ZAM_COMBO_BLOCK_REQUEST request"));
  const bool sent = d->SendTCPMsg(zam::ZAM_COMBO_BLOCK_REQUEST);
  d->Say(QStringLiteral("ZAM_COMBO_BLOCK_REQUEST sent"));
  // Not sent or not answered: the connection and the login stay for the next try.
  if (!sent) return false;
  d->Say(QStringLiteral("Waiting for ZAM_COMBO_BLOCK_REQUEST_RESPONSE"));
  // On a timeout the connection and the login also stay open.
  if (!d->WaitForMsgType(zam::ZAM_COMBO_BLOCK_REQUEST_RESPONSE, kGetTimeoutMs)) return false;

  d->Say(QStringLiteral("Got the ZAM_COMBO_BLOCK_REQUEST_RESPONSE"));
  // The reply is already kept in lastFrame_, so the socket is closed before it is parsed.
  d->CloseSocket();
  d->loggedIn_ = false;
  d->Say(QStringLiteral("Winsock closed"));
  d->Say(QStringLiteral("Extracting the combo block..."));
  const auto split =
      zam::SplitComboResponse(d->lastFrame_.value(zam::ZAM_COMBO_BLOCK_REQUEST_RESPONSE));
  if (split) {
    d->raw_ = *split;
    block = zam::UnpackComboBlock(d->raw_);
  } else {
    // A reply that cannot hold the block it announces gives nothing to keep.
    block = zam::COMBO_BLOCK();
  }
  d->Say(QStringLiteral("The combo block extracted"));
  // Success means the block has a date text, not only that it parsed. A reply that failed to split
  // gives a default block and therefore false, and raw_ stays empty from the start of the call.
  return !block.DateTime.Value.isEmpty();
}

bool ComboBlock::SetComboBlock(const zam::COMBO_BLOCK& ComboBlock) {
  QString ignored;
  return SetComboBlock(ComboBlock, ignored);
}

bool ComboBlock::SetComboBlock(const zam::COMBO_BLOCK& block, QString& MsgReturn) {
  QString text;  // the last ping text, then the login message
  if (!d->PingPhase(&text)) {
    // Only the Message signal carries the ping text; MsgReturn just names the host.
    MsgReturn = QStringLiteral("Failed to ping to ") + d->host_;
    d->Say(QStringLiteral("Failed to ping to ") + d->host_ + QStringLiteral("; ") + text);
    return false;
  }

  d->Say(QStringLiteral("Packing to the Combo Block Data..."));
  // Packed from the block as received, so that a second set does not grow it twice.
  d->packed_ = d->raw_;
  // With no block from a successful get, raw_.data is empty, so packing is skipped and no
  // connection is made.
  const bool packed = !d->raw_.data.isEmpty() && zam::PackComboBlock(block, d->packed_);
  if (packed) {
    d->Say(QStringLiteral("Connecting to ") + d->host_);
    d->loggedIn_ = d->ConnectAndLogIn(&text);
    d->Say(text);
  } else {
    // Emptied so that nothing from this failed attempt stays behind for a later SendTCPMsg.
    d->packed_ = zam::RawComboBlock();
    d->Say(QStringLiteral("Packing to the Combo Block Data failed."));
  }

  // Nothing goes out unpacked, even on a connection kept logged in.
  if (packed && d->loggedIn_) {
    d->Say(QStringLiteral("Connected to ") + d->host_);
    const bool sent = d->SendTCPMsg(zam::ZAM_COMBO_BLOCK_SEND);
    d->Say(QStringLiteral("ZAM_COMBO_BLOCK_SEND sent ") +
        (sent ? QStringLiteral("True") : QStringLiteral("False")));
    // As in a get, a failed send or wait keeps the connection and the login for the next try.
    if (!sent) return false;
    d->Say(QStringLiteral("Waiting for ZAM_COMBO_BLOCK_SEND_RESPONSE"));
    if (!d->WaitForMsgType(zam::ZAM_COMBO_BLOCK_SEND_RESPONSE, kSetTimeoutMs)) return false;
    d->Say(QStringLiteral("Got the ZAM_COMBO_BLOCK_SEND_RESPONSE"));
    d->CloseSocket();
    d->loggedIn_ = false;
    d->Say(QStringLiteral("Winsock closed"));
    return true;
  }

  // This is reached when packing failed, where text still holds the last ping text, or when the
  // login failed, where it holds the login's message, which may be empty.
  MsgReturn = text;
  d->CloseSocket();
  d->loggedIn_ = false;
  d->Say(QStringLiteral("Winsock closed"));
  return false;
}

namespace Internal {

// Reads the private raw_ through friendship. A block counts as held only when its data is
// non-empty; a header alone gives false and two empty outputs.
bool ReceivedBlock(const ComboBlock& control, QByteArray* header, QByteArray* data) {
  const zam::RawComboBlock& raw = control.d->raw_;
  const bool held = !raw.data.isEmpty();
  if (header) *header = held ? raw.header : QByteArray();
  if (data) *data = held ? raw.data : QByteArray();
  return held;
}

}  // namespace Internal

}  // namespace Corvel_Project
