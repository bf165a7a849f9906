/*
 * Keeps one unit's settings session: it reads the block through the ComboBlock control, holds a
 * read copy and an edited copy, writes the edits and checks them by reading again. Read must
 * succeed before SetField, LoadValues or Apply change anything; it stores the block, the unit's
 * clock and a timer, so the clock can be shown running. Apply writes the edited block, reads it
 * back (with the new password, or with the old one if that read fails), compares the two, and
 * makes the block read back the new starting point. CompareValues lines up two sets of field
 * texts, and UnitCopy applies chosen field groups to each target in turn.
 */
#include "unitsettings.h"

#include <QTimeZone>
#include <algorithm>
#include <cmath>

#include <corvel/corvel_comboblock.h>
#include "corvel_comboblock_p.h"
#include "unitsettingstexts.h"

namespace zam {

namespace texts = unitsettingstexts;
namespace uf = unitfields;

namespace {

// Exchange treats the unit as pinged when any message it saw begins with this text.
const QString kConnecting = QStringLiteral("Connecting to ");

// This PC's local time as the unit holds time: a date and time, no zone.
QDateTime PcClockNow(int* offsetSeconds = nullptr) {
  // Local digits labelled UTC, with the sub-second part dropped: 14:05:07.8 local at UTC+2 gives
  // 14:05:07 UTC and an offset of 7200.
  const QDateTime local = QDateTime::currentDateTime();
  if (offsetSeconds) *offsetSeconds = local.offsetFromUtc();
  return QDateTime(local.date(), QTime(local.time().hour(), local.time().minute(), local.time().second()),
                   Qt::UTC);
}

QString OffsetText(int seconds) {
  // -19800 seconds gives "UTC-05:30"; the sign is taken from seconds and the digits from its
  // absolute value.
  const int a = std::abs(seconds);
  return QStringLiteral("UTC%1%2:%3")
      .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
      .arg(a / 3600, 2, 10, QLatin1Char('0'))
      .arg(a / 60 % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

UnitSettings::UnitSettings(QObject* parent)
    : QObject(parent), control_(new Corvel_Project::ComboBlock(this)) {
  // Messages are collected in seen_ so that Exchange can classify a failure after the call
  // returns.
  connect(control_, &Corvel_Project::ComboBlock::Message, this, [this](const QString& m) {
    seen_ << m;
    emit Message(m);
  });
}

UnitSettings::~UnitSettings() = default;

void UnitSettings::SetTarget(const UnitTarget& target) {
  target_ = target;
  ForgetRead();
}

// Returns the session to the not-read state, with both blocks empty and the clock mode back at
// Running.
void UnitSettings::ForgetRead() {
  hasRead_ = false;
  read_ = COMBO_BLOCK{};
  edited_ = COMBO_BLOCK{};
  receivedHeader_.clear();
  receivedData_.clear();
  readClock_ = QDateTime();
  readAt_ = QDateTime();
  clockMode_ = ClockMode::Running;
  emit Changed();
}

// Host, port and password are set on every call, so Apply's swaps of target_ take effect. seen_ is
// cleared so that only this exchange's messages count.
UnitResult UnitSettings::Exchange(bool write, const COMBO_BLOCK& toWrite, COMBO_BLOCK* got) {
  control_->SetHost(target_.host);
  control_->SetPort(target_.port);
  control_->SetPassword(target_.password);
  seen_.clear();
  QString msg;
  bool ok;
  if (write) {
    ok = control_->SetComboBlock(toWrite, msg);
  } else {
    ok = control_->GetComboBlock(*got, msg);
  }
  UnitResult r;
  if (ok) {
    // Success is reported as Read for writes too; callers test ok().
    r.outcome = UnitOutcome::Read;
    return r;
  }
  const bool pinged = std::any_of(seen_.cbegin(), seen_.cend(),
                                  [](const QString& m) { return m.startsWith(kConnecting); });
  const bool loggedIn = std::any_of(seen_.cbegin(), seen_.cend(), [](const QString& m) {
    return m.startsWith(QLatin1String("Connected to "));
  });
  // The order of these checks decides the outcome. A packing failure wins over everything else;
  // without a connecting message the ping failed; then come the exact failure messages; without a
  // "Connected to" message there was no connection; anything left means connected with no reply.
  if (seen_.contains(QLatin1String("Packing to the Combo Block Data failed."))) {
    r.outcome = UnitOutcome::Rejected;
    r.text = texts::NoPasswordPlace();
  } else if (!pinged) {
    r.outcome = UnitOutcome::PingFailed;
    r.text = msg;
  } else if (msg == QLatin1String("Invalid password")) {
    r.outcome = UnitOutcome::InvalidPassword;
    r.text = msg;
  } else if (msg == QLatin1String("Connection was rejected") || msg == QLatin1String("The unit is not ZAM")) {
    r.outcome = UnitOutcome::Rejected;
    r.text = msg;
  } else if (!loggedIn) {
    r.outcome = UnitOutcome::NoConnection;
    r.text = texts::NoAnswer(target_.host, target_.port);
  } else {
    r.outcome = UnitOutcome::NoReply;
    // If the block that came back holds a date value, the failure is reported as a missing clock;
    // otherwise as an unanswered request.
    r.text = got && !got->DateTime.Value.isEmpty() ? texts::NoClock()
                                                  : QStringLiteral("The unit did not answer the request");
  }
  if (r.text.isEmpty()) r.text = texts::NoAnswer(target_.host, target_.port);
  return r;
}

UnitResult UnitSettings::Read() {
  ForgetRead();
  COMBO_BLOCK block;
  UnitResult r = Exchange(false, {}, &block);
  if (!r.ok()) return r;
  const auto clock = uf::ClockOf(block);
  // The session stays not read here because ForgetRead already ran; a block without a usable clock
  // counts as no reply.
  if (!clock) return {UnitOutcome::NoReply, texts::NoClock(), {}, {}, {}};
  sinceRead_.start();
  readAt_ = QDateTime::currentDateTime();
  readClock_ = *clock;
  read_ = block;
  edited_ = block;
  Corvel_Project::Internal::ReceivedBlock(*control_, &receivedHeader_, &receivedData_);
  hasRead_ = true;
  emit Changed();
  return r;
}

QString UnitSettings::EditedText(const QString& key) const {
  // The clock is never shown straight from edited_; it follows the clock mode.
  if (key == uf::kClock) return uf::ClockText(UnitClockNow());
  return uf::Text(edited_, key);
}

bool UnitSettings::SetField(const QString& key, const QString& text, QString* error) {
  if (!hasRead_) {
    if (error) *error = texts::NotRead();
    return false;
  }
  if (!uf::Set(edited_, key, text, error)) return false;
  // A typed clock stays at the typed value instead of running on from the read.
  if (key == uf::kClock) clockMode_ = ClockMode::Typed;
  emit Changed();
  return true;
}

void UnitSettings::RevertField(const QString& key) {
  if (key == uf::kClock) {
    clockMode_ = ClockMode::Running;
    edited_.DateTime.Value = read_.DateTime.Value;
  } else if (key == uf::kPassword) {
    // Reverting the password just drops the new one; the read password is never copied into
    // edited_.
    edited_.Password.EthernetNew.clear();
  } else {
    uf::Set(edited_, key, uf::Text(read_, key), nullptr);
  }
  emit Changed();
}

void UnitSettings::SetClockFromPc() {
  if (!hasRead_) return;
  clockMode_ = ClockMode::FromPc;
  emit Changed();
}

QDateTime UnitSettings::UnitClockNow() const {
  switch (clockMode_) {
    // If the edited clock does not parse, the read clock is used.
    case ClockMode::Typed: return uf::ClockOf(edited_).value_or(readClock_);
    case ClockMode::FromPc: return PcClockNow();
    case ClockMode::Running: break;
  }
  // Running: a read at 10:00:00 followed by 2.6 s elapsed gives (2600+500)/1000 = 3, so 10:00:03.
  if (!hasRead_) return QDateTime();
  // Rounded to the nearest second: the unit shows whole seconds.
  return readClock_.addSecs((sinceRead_.elapsed() + 500) / 1000);
}

QStringList UnitSettings::ChangedFields() const {
  QStringList out;
  if (!hasRead_) return out;
  for (const UnitFieldInfo& f : Fields()) {
    if (f.kind == UnitFieldKind::Clock) {
      // The clock counts as changed whenever it is not simply running on from the read.
      if (clockMode_ != ClockMode::Running) out << f.key;
    } else if (f.kind == UnitFieldKind::Password) {
      if (!edited_.Password.EthernetNew.isEmpty()) out << f.key;
    } else if (uf::Text(edited_, f.key) != uf::Text(read_, f.key)) {
      out << f.key;
    }
  }
  // A block without a password place that is to get one.
  if (!out.contains(uf::kPassword) && !edited_.Password.EthernetNew.isEmpty()) out << uf::kPassword;
  return out;
}

QStringList UnitSettings::CheckBack(const COMBO_BLOCK& written, const COMBO_BLOCK& back,
                                    qint64 secondsSinceWrite) const {
  QStringList differ;
  // When a new password is set but the written block lists no password field, the password is
  // added so it is compared too.
  QList<UnitFieldInfo> fields = uf::Fields(written);
  if (!written.Password.EthernetNew.isEmpty() &&
      std::none_of(fields.cbegin(), fields.cend(), [](const UnitFieldInfo& f) { return f.key == uf::kPassword; }))
    fields << *uf::Field(uf::kPassword);
  // The camera count is not among the fields, so it is compared on its own.
  if (back.Camera.Count != written.Camera.Count) differ << QStringLiteral("camera_count");
  for (const UnitFieldInfo& f : fields) {
    // The clock passes when the value read back lies between 1 s before the written clock and
    // secondsSinceWrite + 1 s after it. Written at 12:00:00 with 3 s elapsed, 11:59:59 through
    // 12:00:04 pass.
    if (f.kind == UnitFieldKind::Clock) {
      const auto w = uf::ClockOf(written);
      const auto b = uf::ClockOf(back);
      // The unit's clock ran on while the block came back.
      if (!w || !b || *b < w->addSecs(-1) || *b > w->addSecs(secondsSinceWrite + 1)) differ << f.key;
    } else if (uf::Text(written, f.key) != uf::Text(back, f.key)) {
      differ << f.key;
    }
  }
  return differ;
}

UnitResult UnitSettings::Apply() {
  if (!hasRead_) return {UnitOutcome::NotRead, texts::NotRead(), {}, {}, {}};
  if (!IsChanged()) return {UnitOutcome::NothingChanged, texts::NothingChanged(), {}, {}, {}};

  COMBO_BLOCK toWrite = edited_;
  QString clockNote;
  // FromPc writes the PC's local time and notes its drift from the unit's running clock. The zone
  // is set only when the offset maps to a unit zone; otherwise the note says it was kept.
  if (clockMode_ == ClockMode::FromPc) {
    int offset = 0;
    const QDateTime pc = PcClockNow(&offset);
    const QDateTime unit = readClock_.addSecs((sinceRead_.elapsed() + 500) / 1000);
    toWrite.DateTime.Value = uf::ClockValue(pc);
    clockNote = uf::DriftText(pc.secsTo(unit));
    if (const auto zone = uf::ZoneForOffset(offset)) toWrite.DateTime.TimeZone = *zone;
    else clockNote += QStringLiteral("; ") + texts::ZoneKept(OffsetText(offset));
  } else if (clockMode_ == ClockMode::Running) {
    // Running writes the unit's own clock advanced by the time since the read; in Typed mode,
    // edited_ already holds the typed value.
    toWrite.DateTime.Value = uf::ClockValue(UnitClockNow());
  }

  UnitResult w = Exchange(true, toWrite, nullptr);
  if (!w.ok()) return w;
  QElapsedTimer sinceWrite;
  // Timed from the end of the write, so the clock tolerance in CheckBack covers the delay until
  // the read back.
  sinceWrite.start();

  const QString oldPassword = target_.password;
  const QString newPassword = toWrite.Password.EthernetNew;
  UnitTarget checkTarget = target_;
  // The check read uses the new password, since the unit should now expect it.
  if (!newPassword.isEmpty()) checkTarget.password = newPassword;

  const UnitTarget kept = target_;
  target_ = checkTarget;
  COMBO_BLOCK back;
  UnitResult r = Exchange(false, {}, &back);
  bool refused = false;
  QString refusedWhy;
  if (!r.ok() && !newPassword.isEmpty()) {
    // The unit did not take the new password: see whether the old one still works.
    refused = true;
    refusedWhy = r.text;
    target_ = kept;
    back = COMBO_BLOCK{};
    r = Exchange(false, {}, &back);
  }
  // When the check read fails, the target is restored and the session forgotten, so a new Read is
  // needed before further edits.
  if (!r.ok()) {
    target_ = kept;
    ForgetRead();
    r.text = refused ? texts::NewPasswordRefused(refusedWhy) : texts::CheckReadFailed(r.text);
    r.outcome = refused ? UnitOutcome::PasswordRefused : UnitOutcome::CheckFailed;
    return r;
  }

  UnitResult out;
  out.clockNote = clockNote;
  COMBO_BLOCK expected = toWrite;
  // After a refusal the new password is not compared, since the unit kept the old one.
  if (refused) expected.Password.EthernetNew.clear();
  // Rounded up, so 1001 ms counts as 2 s and widens the clock tolerance.
  out.differing = CheckBack(expected, back, (sinceWrite.elapsed() + 999) / 1000);
  if (refused) {
    out.outcome = UnitOutcome::PasswordRefused;
    out.text = texts::NewPasswordRefused(refusedWhy);
  } else if (!out.differing.isEmpty()) {
    QStringList labels;
    for (const QString& key : out.differing) {
      const auto info = uf::Field(key);
      labels << (info ? info->label : key);
    }
    out.outcome = UnitOutcome::Differs;
    out.text = texts::Differ(labels);
  } else {
    out.outcome = UnitOutcome::Checked;
    out.text = texts::SavedAndChecked();
  }
  if (!newPassword.isEmpty() && !refused) {
    out.newPassword = newPassword;
    // The signal carries the target with its old password, so listeners can match it by host and
    // port.
    emit PasswordChanged(kept, newPassword);
  }

  // The block read back is the new starting point.
  sinceRead_.start();
  readAt_ = QDateTime::currentDateTime();
  readClock_ = *uf::ClockOf(back);
  read_ = back;
  edited_ = back;
  Corvel_Project::Internal::ReceivedBlock(*control_, &receivedHeader_, &receivedData_);
  clockMode_ = ClockMode::Running;
  emit Changed();
  return out;
}

UnitFieldValues UnitSettings::Values(bool withPassword, bool live) const {
  // Values come from the read block, not from the edits; live replaces the clock with the running
  // clock.
  UnitFieldValues v = uf::Texts(read_, withPassword);
  if (live && hasRead_) v.insert(uf::kClock, uf::ClockText(readClock_.addSecs((sinceRead_.elapsed() + 500) / 1000)));
  return v;
}

bool UnitSettings::LoadValues(const UnitFieldValues& values, bool withPassword, QString* error) {
  if (!hasRead_) {
    if (error) *error = texts::NotRead();
    return false;
  }
  COMBO_BLOCK edit = edited_;
  // The edits go into a copy, so a field that does not fit leaves edited_ unchanged. The clock is
  // never loaded, and the password only when withPassword is set.
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    if (it.key() == uf::kClock) continue;
    if (it.key() == uf::kPassword && !withPassword) continue;
    QString why;
    if (!uf::Set(edit, it.key(), it.value(), &why)) {
      if (error) *error = texts::DoesNotFit(why);
      return false;
    }
  }
  edited_ = edit;
  emit Changed();
  return true;
}

QList<CompareRow> CompareValues(const UnitFieldValues& mine, const UnitFieldValues& theirs) {
  QStringList keys;
  int cameras = 0;
  // The number of title rows is the highest title index on either side plus one: a highest index
  // of 3 lists titles 0 through 3 ahead of the fixed keys. Keys present on neither side are
  // skipped.
  for (const UnitFieldValues* side : {&mine, &theirs})
    for (auto it = side->cbegin(); it != side->cend(); ++it)
      cameras = std::max(cameras, uf::TitleIndex(it.key()) + 1);
  for (int k = 0; k < cameras; ++k) keys << uf::TitleKey(k);
  for (const QString& key : uf::FixedKeys()) keys << key;

  QList<CompareRow> rows;
  for (const QString& key : keys) {
    if (!mine.contains(key) && !theirs.contains(key)) continue;
    CompareRow row;
    row.key = key;
    row.label = uf::Field(key)->label;
    row.mine = mine.value(key);
    row.theirs = theirs.value(key);
    // Clock rows are never marked as differing; the note gives the span between the two times.
    if (key == uf::kClock) {
      const auto a = uf::ParseClockText(row.mine);
      const auto b = uf::ParseClockText(row.theirs);
      if (a && b) {
        const qint64 d = a->secsTo(*b);
        row.note = d == 0 ? QStringLiteral("same time")
                          : QStringLiteral("%1 %2").arg(uf::SpanText(d), d > 0 ? QStringLiteral("later")
                                                                               : QStringLiteral("earlier"));
      }
    } else {
      // A key present on only one side differs, even when the other side would read as empty text.
      row.differs = mine.contains(key) != theirs.contains(key) || row.mine != row.theirs;
    }
    rows << row;
  }
  return rows;
}

UnitCopy::UnitCopy(const UnitFieldValues& values, const QSet<UnitFieldGroup>& groups, QObject* parent)
    : QObject(parent), values_(values), groups_(groups) {}

QList<UnitResult> UnitCopy::Run(const QList<UnitTarget>& targets) {
  cancelled_ = false;
  QList<UnitResult> results;
  QSet<QString> done;
  for (int i = 0; i < targets.size(); ++i) {
    // The id is the trimmed, lower-cased host plus the port: "Unit1 " and "unit1" on the same port
    // count as one, so the second is reported as a duplicate.
    const QString id = targets[i].host.trimmed().toLower() + QLatin1Char(':') + QString::number(targets[i].port);
    UnitResult r;
    // Once cancelled_ is true, every remaining target is reported as cancelled without being
    // contacted.
    if (cancelled_) {
      r = {UnitOutcome::Cancelled, texts::Cancelled(), {}, {}, {}};
    } else if (done.contains(id)) {
      r = {UnitOutcome::Duplicate, texts::Duplicate(), {}, {}, {}};
    } else {
      done.insert(id);
      emit Started(i);
      r = One(targets[i]);
    }
    results << r;
    // Finished is emitted for every target, skipped ones included; Started only for targets that
    // are contacted.
    emit Finished(i, r);
  }
  return results;
}

UnitResult UnitCopy::One(const UnitTarget& target) {
  // A fresh session per target, with its messages and password changes passed on through this
  // object's signals.
  UnitSettings unit;
  connect(&unit, &UnitSettings::Message, this, &UnitCopy::Message);
  connect(&unit, &UnitSettings::PasswordChanged, this, &UnitCopy::PasswordChanged);
  unit.SetTarget(target);
  const UnitResult read = unit.Read();
  if (!read.ok()) return read;
  for (auto it = values_.cbegin(); it != values_.cend(); ++it) {
    const auto info = uf::Field(it.key());
    // Unknown keys, the clock, and fields of groups not chosen are not copied.
    if (!info || info->kind == UnitFieldKind::Clock || !groups_.contains(info->group)) continue;
    // A title of a camera this unit does not have is left out.
    if (info->kind == UnitFieldKind::Title && uf::TitleIndex(it.key()) >= unit.ReadBlock().Camera.Count) continue;
    QString why;
    if (!unit.SetField(it.key(), it.value(), &why))
      return {UnitOutcome::Differs, texts::DoesNotFit(why), {it.key()}, {}, {}};
  }
  // The clock group sets each unit from this PC's time, not from the source's clock text.
  if (groups_.contains(UnitFieldGroup::Clock)) unit.SetClockFromPc();
  UnitResult r = unit.Apply();
  // A unit that already holds every copied value counts as saved and checked.
  if (r.outcome == UnitOutcome::NothingChanged) r = {UnitOutcome::Checked, texts::SavedAndChecked(), {}, {}, {}};
  return r;
}

}  // namespace zam
